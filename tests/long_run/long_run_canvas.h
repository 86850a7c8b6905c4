// The long-run tests' canvas and their peer: the test plays the peer of a shared canvas screen
// that runs on its own thread, over a real loopback TCP connection, with fixed buffers only,
// so that the test itself allocates nothing per frame.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

#include "app/app_state.h"
#include "app/pointer_cursor.h"
#include "app/shared_canvas_peer.h"
#include "app/shared_canvas_screen.h"
#include "kit/testing/tx_test.h"
#include "platform/win_keys.h"
#include "platform/win_sockets.h"

namespace longrun {

#ifdef _WIN32
// Windows raises no signal on a send to a gone peer, and names shutting both ways its own way.
constexpr int MSG_NOSIGNAL = 0;
constexpr int SHUT_RDWR = SD_BOTH;
#endif

// Wide and high enough for both panes (W / 2 + 1 by H - 99) and the bottom bar.
constexpr int canvasWidth = 240;
constexpr int canvasHeight = 200;

// The screen's own message while its user does nothing: the pointer parked in its pane, the
// button up, the brush white and 1.0.
constexpr char idleText[] = "100 100 0 255 255 255 1.000000";

class LongRun : public ::testing::Test {
protected:
    SOCKET screenSide = INVALID_SOCKET;
    SOCKET peerSide = INVALID_SOCKET;
    std::thread screen;
    std::atomic<bool> returned{false};

    void SetUp() override {
        appState.brushColor = 0xFFFFFF;
        appState.brushRadius = 1.0f;
        appState.fullScreen = 0;
        pointerCursorImage = nullptr;
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);
        txtest::movePointer(100, 100);
        canvastest::connectLoopback(screenSide, peerSide);
    }

    void TearDown() override {
        if (screen.joinable()) {
            if (!returned) shutdown(peerSide, SHUT_RDWR);
            // A vanished peer shows the ending screen; a key ends it.
            const bool ended = canvastest::waitFor(
                [&] {
                    txtest::typeText("q");
                    return returned.load();
                },
                20000);
            if (!ended) {
                ADD_FAILURE() << "the screen did not end";
                std::abort();
            }
            screen.join();
        }
        closesocket(peerSide);
        closesocket(screenSide);
    }

    // Runs the screen; `onScreenThread` runs first on its thread.
    void start(PeerWaits waits, std::function<void()> onScreenThread = {}) {
        screen = std::thread([this, waits, onScreenThread] {
            if (onScreenThread) onScreenThread();
            SharedCanvasScreen::run(screenSide, waits);
            returned = true;
        });
    }

    void sendAll(const char* bytes, std::size_t length) {
        while (length > 0) {
            const auto sent = send(peerSide, bytes, length, MSG_NOSIGNAL);
            ASSERT_GT(sent, 0) << "the screen's side is gone";
            bytes += sent;
            length -= std::size_t(sent);
        }
    }

    // What the screen sent within timeoutMs, into `bytes` (at most `room`); 0 on time-out.
    std::size_t receiveSome(char* bytes, std::size_t room, int timeoutMs) {
#ifdef _WIN32
        WSAPOLLFD wait{peerSide, POLLIN, 0};
        if (WSAPoll(&wait, 1, timeoutMs) <= 0) return 0;
#else
        pollfd wait{peerSide, POLLIN, 0};
        if (poll(&wait, 1, timeoutMs) <= 0) return 0;
#endif
        const auto n = recv(peerSide, bytes, room, 0);
        return n > 0 ? std::size_t(n) : 0;
    }
};

}  // namespace longrun
