#pragma once
// Mailing an instrument's CSV log: the log is packed into its zip archive and attached to a
// mail composer; without a mail account an alert offers the mail set-up ("mailto:"); a log
// that cannot be packed or read back gets an alert saying so. The mail's body gives the rows the
// log holds (and says when a bounded log kept only its newest). The instrument also uses it to
// say, once, that rows could not be written to its log (a full disk). Both failure alerts give the
// reason under their title (SaveFailures), as the send alert does. A mail that could not be
// written gets an alert with the reason; the log and its archive stay as they are, so the user can
// send them again. The instrument pauses before it starts the export and is told once, through
// `finished`, when the export is over (the composer closed, or one of the alerts dismissed), so
// that it can resume.
// Interface sounds: a click on the export and on every alert dismissal, when sounds are on
// and the output volume is above 0. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Common/CsvDataLog.h"
#include "Common/CustomAlertView.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/ViewController.h"

class DataLogMailer : public CustomAlertViewDelegate, public std::enable_shared_from_this<DataLogMailer> {
public:
    // `presenter` names the controller that presents the composer (null or not on screen: the
    // composer shows over the key window).
    static std::shared_ptr<DataLogMailer> make(CsvDataLog log, std::function<ViewController*()> presenter,
                                               std::function<void()> finished);
    DataLogMailer(CsvDataLog log, std::function<ViewController*()> presenter, std::function<void()> finished);
    ~DataLogMailer() override;

    // The popup's "Export Data via Email": click, pack, then the composer or an alert.
    void sendDataViaEmail();
    // The composer when mail can be sent, else the mail-account alert.
    void showMailComposer();
    void displayComposerSheet();
    // The export could not be made: `reason` (a sentence, "No space left on device.") under the title.
    void showExportFailedAlert(const std::string& reason);
    // The composer could not send the mail: why, on the alert.
    void showMailFailedAlert(const std::string& reason);
    // Rows could not be written to the log (the log's reason under the title); tells the
    // instrument through `finished` as well.
    void showLogWriteFailedAlert();
    // The line of the mail's body about the rows the log holds.
    static std::string rowsLine(const CsvDataLog& log);
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;

    const CsvDataLog& log() const { return mLog; }
    MailComposeViewController* composer() const { return mComposer.lock().get(); }
    CustomAlertView* mailAccountAlert() const { return mConfigMailAccountAlert.lock().get(); }
    CustomAlertView* exportFailedAlert() const { return mExportFailedAlert.lock().get(); }
    CustomAlertView* logWriteFailedAlert() const { return mLogWriteFailedAlert.lock().get(); }
    CustomAlertView* mailFailedAlert() const { return mMailFailedAlert.lock().get(); }

    // The application's name from the bundle's Info.plist ("Tallyrig" when it has none).
    static std::string bundleName();
    // `format` with its first "%@" replaced by `arg`.
    static std::string fill(std::string format, const std::string& arg);

private:
    void finish();
    CsvDataLog mLog;
    std::function<ViewController*()> mPresenter;
    std::function<void()> mFinished;
    std::weak_ptr<CustomAlertView> mConfigMailAccountAlert;
    std::weak_ptr<CustomAlertView> mExportFailedAlert;
    std::weak_ptr<CustomAlertView> mLogWriteFailedAlert;
    std::weak_ptr<CustomAlertView> mMailFailedAlert;
    std::weak_ptr<MailComposeViewController> mComposer;
};
