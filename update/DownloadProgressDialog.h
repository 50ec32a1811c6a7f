#pragma once
// What the main menu asks of the message dialog layer (protocol::kExtraTag) while a pack downloads:
// prepare the progress dialog with a message, open it, show a percentage (closing it at 100) and
// turn it into the failure message with its close button. The dialog layer implements this; the
// main menu finds it by tag, so the download works (without a dialog) on a scene that has none.
#include <functional>
#include <string>

class DownloadProgressDialog {
public:
    virtual ~DownloadProgressDialog() = default;
    virtual void onInitDialogForDownloadProgress(const std::string& message) = 0;
    // The same dialog made ahead, while the Update button is offered, so that the tap's frame
    // does not build it: the next preparation with this message takes it as it is.
    virtual void prepareDownloadProgress(const std::string& message) {}
    virtual void onOpenExtraLayer() = 0;
    virtual void onDownloadProgress(int percent) = 0;
    virtual void onDownloadFailed() = 0;
    // What the dialog's Cancel button does (before the dialog closes) while the download runs.
    virtual void setCancelHandler(std::function<void()> handler) {}
};
