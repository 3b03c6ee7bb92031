<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The window's texts in English. Chinese is the source language: every text the window
     shows, and every message of the program logic it shows, has its entry here. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Vantrel</name>
    <message>
        <source>Vantrel V1.1</source>
        <translation>Vantrel V1.1</translation>
    </message>
    <message>
        <source>Vantrel：DLNA 推送与嗅探</source>
        <translation>Vantrel: DLNA push and sniff</translation>
    </message>
    <message>
        <source>DLNA推送</source>
        <translation>DLNA Push</translation>
    </message>
    <message>
        <source>DLNA嗅探</source>
        <translation>DLNA Sniff</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>推入</source>
        <translation>Push</translation>
    </message>
    <message>
        <source>打开本地文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>主动获取</source>
        <translation>Fetch</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>转推</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>From</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>音量：</source>
        <translation>Vol:</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>复制地址</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>推送到当前设备</source>
        <translation>Push to the chosen renderer</translation>
    </message>
    <message>
        <source>在播放器中打开</source>
        <translation>Open in the player</translation>
    </message>
    <message>
        <source>用外部播放器打开</source>
        <translation>Open in an external player</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>M3U 播放列表 (*.m3u);;JSON (*.json)</source>
        <translation>M3U playlist (*.m3u);;JSON (*.json)</translation>
    </message>
    <message>
        <source>找到 %1 个渲染器</source>
        <translation>Found %1 renderer(s)</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Renderer</translation>
    </message>
    <message>
        <source>重新搜索设备</source>
        <translation>Search again</translation>
    </message>
    <message>
        <source>媒体地址</source>
        <translation>Media address</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>Playback position</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>启动或停止模拟渲染器</source>
        <translation>Start or stop the emulated renderer</translation>
    </message>
    <message>
        <source>捕获列表</source>
        <translation>Captures</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>推送失败：</source>
        <translation>Push failed: </translation>
    </message>
    <message>
        <source>转推到：</source>
        <translation>Forwarding to: </translation>
    </message>
    <message>
        <source>转推：请在推送页选择设备</source>
        <translation>Forwarding: choose a renderer on the push page</translation>
    </message>
    <message>
        <source>选中一行，这里显示它的完整地址、标题和来源</source>
        <translation>Select a row to see its whole address, title and sender here</translation>
    </message>
    <message>
        <source>选中的捕获</source>
        <translation>Selected capture</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>发送的地址</source>
        <translation>Sent as</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在推送…</source>
        <translation>Pushing…</translation>
    </message>
    <message>
        <source>（空地址）</source>
        <translation>(no address)</translation>
    </message>
    <message>
        <source>正在搜索渲染器…</source>
        <translation>Searching for renderers…</translation>
    </message>
    <message>
        <source>没有渲染器应答：点“诊断”查原因（防火墙、网络、VPN），按N重试</source>
        <translation>No renderer answered: see Diagnose (firewall, network, VPN), or press N</translation>
    </message>
    <message>
        <source>没有可用的网络，连上后自动搜索</source>
        <translation>No network yet: the search starts as soon as one is up</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>added by hand</translation>
    </message>
    <message>
        <source>添加设备</source>
        <translation>Add device</translation>
    </message>
    <message>
        <source>推送选项…</source>
        <translation>Options…</translation>
    </message>
    <message>
        <source>推送选项</source>
        <translation>Push options</translation>
    </message>
    <message>
        <source>直接播放、中转、转封装或转码，以及媒体服务器要求的请求头</source>
        <translation>Play directly, relay, remux or transcode, and the request headers the media&apos;s server wants</translation>
    </message>
    <message>
        <source>推送方式</source>
        <translation>How to push</translation>
    </message>
    <message>
        <source>推送方式：</source>
        <translation>How to push:</translation>
    </message>
    <message>
        <source>自动（按渲染器能播放的格式）</source>
        <translation>Automatic (by what the renderer plays)</translation>
    </message>
    <message>
        <source>直接播放</source>
        <translation>Directly</translation>
    </message>
    <message>
        <source>经中转</source>
        <translation>Through the relay</translation>
    </message>
    <message>
        <source>转封装</source>
        <translation>Remux</translation>
    </message>
    <message>
        <source>转码</source>
        <translation>Transcode</translation>
    </message>
    <message>
        <source>请求头</source>
        <translation>Request headers</translation>
    </message>
    <message>
        <source>请求头：</source>
        <translation>Request headers:</translation>
    </message>
    <message>
        <source>请求头只用于网络地址，按服务器记住</source>
        <translation>Request headers are for network addresses, kept per server</translation>
    </message>
    <message>
        <source>每行一个，只发给 %1</source>
        <translation>One per line, sent to %1 only</translation>
    </message>
    <message>
        <source>请求头要写成“名称: 值”：%1</source>
        <translation>A request header is written &apos;Name: value&apos;: %1</translation>
    </message>
    <message>
        <source>添加设备…</source>
        <translation>Add device…</translation>
    </message>
    <message>
        <source>按地址添加组播找不到的渲染器</source>
        <translation>Add a renderer that multicast does not reach, by its address</translation>
    </message>
    <message>
        <source>渲染器的描述地址（http://…/description.xml），或 IP[:端口]：</source>
        <translation>The renderer&apos;s description URL (http://…/description.xml), or IP[:port]:</translation>
    </message>
    <message>
        <source>网络接口：</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>按地址添加设备</source>
        <translation>Add a device by its address</translation>
    </message>
    <message>
        <source>搜索设备的网络接口</source>
        <translation>Network interface to search on</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>无法连接</source>
        <translation>Unreachable</translation>
    </message>
    <message>
        <source>操作失败：</source>
        <translation>Failed: </translation>
    </message>
    <message>
        <source>清空全部捕获，包括保存的历史？</source>
        <translation>Clear every capture, including the saved history?</translation>
    </message>
    <message>
        <source>播放中</source>
        <translation>Playing</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>缓冲中</source>
        <translation>Buffering</translation>
    </message>
    <message>
        <source>无媒体</source>
        <translation>No media</translation>
    </message>
    <message>
        <source>无法连接设备</source>
        <translation>cannot reach the device</translation>
    </message>
    <message>
        <source>设备的应答过大</source>
        <translation>the device's answer was too large</translation>
    </message>
    <message>
        <source>音量超出范围</source>
        <translation>the volume is out of range</translation>
    </message>
    <message>
        <source>设备未在规定时间内应答</source>
        <translation>the device did not answer in time</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>设备没有音量控制（RenderingControl）</source>
        <translation>the device has no volume control (RenderingControl)</translation>
    </message>
    <message>
        <source>设备未给出当前位置</source>
        <translation>the device gave no current position</translation>
    </message>
    <message>
        <source>保存捕获失败</source>
        <translation>storing the capture failed</translation>
    </message>
    <message>
        <source>清空历史失败</source>
        <translation>clearing the history failed</translation>
    </message>
    <message>
        <source>诊断</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>诊断：为什么找不到设备</source>
        <translation>Diagnose: why is a renderer missing</translation>
    </message>
    <message>
        <source>诊断报告</source>
        <translation>Diagnosis report</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制报告</source>
        <translation>Copy the report</translation>
    </message>
    <message>
        <source>重新诊断</source>
        <translation>Run again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>正在诊断：搜索 %1 秒……</source>
        <translation>Diagnosing: searching for %1 seconds…</translation>
    </message>
    <message>
        <source>%1 - 播放器</source>
        <translation>%1 - Player</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>手机上的进度：来自本机播放器</source>
        <translation>The phone shows the position of the player here</translation>
    </message>
    <message>
        <source>手机上的进度：来自转推的设备</source>
        <translation>The phone shows the position of the renderer forwarded to</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>本机播放</source>
        <translation>Play here</translation>
    </message>
    <message>
        <source>每次投屏都在本机的播放器中播放，由手机遥控</source>
        <translation>Play every cast here as well, with the phone as the remote</translation>
    </message>
    <message>
        <source>画面</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>On top</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>不显示字幕</source>
        <translation>No subtitle</translation>
    </message>
    <message>
        <source>内含字幕 %1</source>
        <translation>Its own subtitle %1</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitle</translation>
    </message>
    <message>
        <source>字幕 (*.srt *.ass *.ssa *.vtt);;所有文件 (*)</source>
        <translation>Subtitles (*.srt *.ass *.ssa *.vtt);;All files (*)</translation>
    </message>
    <message>
        <source>字幕：</source>
        <translation>Subtitle:</translation>
    </message>
    <message>
        <source>烧录字幕（转码，给不显示字幕的电视）</source>
        <translation>Burn the subtitle in (a transcode, for TVs that show none)</translation>
    </message>
    <message>
        <source>自动（视频旁的同名字幕）</source>
        <translation>Automatic (the file of the same name beside the video)</translation>
    </message>
    <message>
        <source>选择字幕文件</source>
        <translation>Choose a subtitle file</translation>
    </message>
    <message>
        <source>选择字幕文件…</source>
        <translation>Choose a subtitle file…</translation>
    </message>
    <message>
        <source>地址状态</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>检查地址</source>
        <translation>Check the address</translation>
    </message>
    <message>
        <source>录制/下载</source>
        <translation>Record / download</translation>
    </message>
    <message>
        <source>录制真实地址</source>
        <translation>Record the real address</translation>
    </message>
    <message>
        <source>复制真实地址</source>
        <translation>Copy the real address</translation>
    </message>
    <message>
        <source>复制字幕地址</source>
        <translation>Copy the subtitle address</translation>
    </message>
    <message>
        <source>附注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open the folder</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open the file</translation>
    </message>
    <message>
        <source>自动录制新投屏</source>
        <translation>Record every new cast</translation>
    </message>
</context>
</TS>
