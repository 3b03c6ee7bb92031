#include "app/ui/qt_main_view.h"

#include <QComboBox>
#include <QMessageBox>
#include <QThread>

#include "app/messages.h"
#include "app/ui/main_window.h"

namespace vantrel {

void ShowMessageBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon,
                    QString::fromUtf8(messages::kCaption.data(), messages::kCaption.size()),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtMainView::OnWindowThread(std::function<void()> action) {
    if (QThread::currentThread() == window_.thread()) {
        action();
    } else {
        QMetaObject::invokeMethod(&window_, std::move(action), Qt::QueuedConnection);
    }
}

void QtMainView::ClearDeviceCombo() {
    OnWindowThread([this] { window_.DeviceCombo()->clear(); });
}

void QtMainView::AddDeviceItem(const std::string& name, int value) {
    OnWindowThread([this, name, value] {
        window_.DeviceCombo()->addItem(QString::fromStdString(name), value);
    });
}

void QtMainView::SelectDevice(int position) {
    OnWindowThread([this, position] { window_.DeviceCombo()->setCurrentIndex(position); });
}

void QtMainView::PostToUi(std::function<void()> task) {
    QMetaObject::invokeMethod(&window_, std::move(task), Qt::QueuedConnection);
}

void QtMainView::ShowMessage(const std::string& text) {
    OnWindowThread([text] { ShowMessageBox(text); });
}

}  // namespace vantrel
