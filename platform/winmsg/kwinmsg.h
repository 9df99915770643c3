#pragma once
// Window messages between the programs of one user, and between the threads of one program.
//
// A window makes itself reachable under a title with a KWinMsgWindow. Senders find it by title
// and send (waiting for the answer, with a time-out) or post (not waiting). On the receiving
// side every message runs on the window's thread through the native event filters of the
// application, under the event type kNativeEventType, with a MSG as the message:
//
//     bool nativeEventFilter(const QByteArray &type, void *message, long *result) override
//     {
//         if (type != kwin::kNativeEventType)
//             return false;
//         const auto *msg = static_cast<const kwin::MSG *>(message);
//         if (msg->message == kwin::WM_COPYDATA) {
//             const auto *cds = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
//             ...
//
// What a filter returns (handled) and writes to *result go back to the sender. Copy-data bytes
// are copied on sending; the receiver's copy lives until its filters and handler return.
#include "kwinmsg_global.h"

#include <QByteArray>
#include <QString>

namespace kwin {

inline constexpr char kNativeEventType[] = "kwin_generic_MSG";

// 0: no window.
using HWND = quintptr;

constexpr quint32 WM_COPYDATA = 0x004A;

struct MSG {
    HWND hwnd;
    quint32 message;
    quintptr wParam;
    qintptr lParam; // for WM_COPYDATA a pointer to a COPYDATASTRUCT
};

struct COPYDATASTRUCT {
    quintptr dwData;
    quint32 cbData;
    void *lpData;
};

constexpr int kDefaultTimeoutMs = 5000;
constexpr quint32 kMaxDataSize = 16u << 20;

enum class SendStatus {
    Delivered, // the receiver's filters ran; handled and result hold their answer
    NoWindow,  // no live window of this user under that handle, or it went away
    TimedOut,  // the receiver did not answer within the time-out
    Failed,    // the message could not be sent as given (bad copy-data record, too much data)
};

struct SendResult {
    SendStatus status = SendStatus::NoWindow;
    bool handled = false;
    qintptr result = 0;
    bool delivered() const { return status == SendStatus::Delivered; }
};

KWINMSG_EXPORT const char *statusText(SendStatus status);

// The window of this user with exactly that title: one of this process first, else a live one of
// another process. 0 when none answers.
KWINMSG_EXPORT HWND findWindow(const QString &title);
// The title a handle stands for; empty for 0 or an unknown handle.
KWINMSG_EXPORT QString windowTitle(HWND window);

// Returns once the receiver's filters have run, or after timeoutMs (values <= 0 mean the
// default). For WM_COPYDATA, lParam points to a COPYDATASTRUCT whose bytes are sent.
KWINMSG_EXPORT SendResult sendMessage(HWND window, quint32 message, quintptr wParam, qintptr lParam,
                                      int timeoutMs = kDefaultTimeoutMs);
KWINMSG_EXPORT SendResult sendCopyData(HWND window, quintptr wParam, quintptr tag, const QByteArray &data,
                                       int timeoutMs = kDefaultTimeoutMs);

// Queues the message for the receiver and returns; true when it was handed over.
KWINMSG_EXPORT bool postMessage(HWND window, quint32 message, quintptr wParam, qintptr lParam);
KWINMSG_EXPORT bool postCopyData(HWND window, quintptr wParam, quintptr tag, const QByteArray &data);

} // namespace kwin
