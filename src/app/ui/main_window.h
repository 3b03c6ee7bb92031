#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTreeWidget;

namespace vantrel {

class DropTarget;
class MainHandlers;

// The program's one window: a tab control with the pages "DLNA推送" and
// "DLNA嗅探", and a status bar. Controls are placed at fixed pixel positions;
// those on a page are given relative to the tab control, as the window was
// designed. Every control's objectName is its form name (按钮1, 组合框1, ...).
class MainWindow : public QWidget {
public:
    explicit MainWindow(DropTarget& dropTarget, QWidget* parent = nullptr);

    // Connects each control's event to its handler.
    void ConnectHandlers(MainHandlers& handlers);

    QComboBox* DeviceCombo() const { return deviceCombo_; }
    QLabel* SearchStatus() const { return searchStatus_; }
    QLineEdit* AddressEdit() const { return addressEdit_; }
    QPushButton* PushButton() const { return pushButton_; }
    QPushButton* OpenFileButton() const { return openFileButton_; }
    QPushButton* StartStopButton() const { return startStopButton_; }
    QTreeWidget* CaptureList() const { return captureList_; }
    QFileDialog* OpenFileDialog() const { return openFileDialog_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct PagePlacement {
        QWidget* control;
        QRect onTab;  // position and size relative to the tab control
    };

    QWidget* AddPage(const QString& title);
    template <typename Control>
    Control* Place(QWidget* page, const char* name, const QRect& onTab);
    void LayOutPages();

    DropTarget& dropTarget_;
    QTabWidget* tabs_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    QComboBox* deviceCombo_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QPushButton* pushButton_ = nullptr;
    QPushButton* openFileButton_ = nullptr;
    QPushButton* rediscoverButton_ = nullptr;
    QPushButton* startStopButton_ = nullptr;
    QPushButton* fetchCurrentButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QTreeWidget* captureList_ = nullptr;
    QFileDialog* openFileDialog_ = nullptr;
    std::vector<PagePlacement> placements_;
};

}  // namespace vantrel
