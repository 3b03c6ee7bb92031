#pragma once

#include <QDialog>

#include <atomic>
#include <thread>

#include "diagnosis/diagnosis.h"

class QPlainTextEdit;
class QPushButton;

namespace vantrel {

// "诊断": runs the diagnosis on a thread of its own, so that the window goes
// on meanwhile, and shows the report with a button that copies it. Closing
// the dialog stops a diagnosis that still runs.
class DiagnosisDialog : public QDialog {
    Q_OBJECT
public:
    DiagnosisDialog(DiagnosisOptions options, QWidget* parent = nullptr);
    ~DiagnosisDialog() override;

    // Starts a diagnosis, unless one runs.
    void Start();
    bool IsRunning() const { return running_; }
    QPlainTextEdit* Report() const { return report_; }
    QPushButton* CopyButton() const { return copyButton_; }
    // Ends a diagnosis that runs and waits for it: it searches through the
    // session's discovery, which must outlive it.
    void Stop();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Show(const QString& text);

    DiagnosisOptions options_;
    QPlainTextEdit* report_;
    QPushButton* copyButton_;
    QPushButton* againButton_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace vantrel
