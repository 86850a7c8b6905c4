// The test plays the peer of a shared canvas screen over a real loopback TCP connection: the
// screen runs on its own thread, and the test reads the screen's message of each frame and
// answers it, so every exchange is one lock-step frame. After the screen's message of frame
// n + 1 has been read, the window shows the finished frame n and the screen waits for us.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/pointer_cursor.h"
#include "app/shared_canvas_screen.h"
#include "kit/raster/image.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "platform/win_keys.h"
#include "platform/win_sockets.h"
#include "support/loopback_sockets.h"
#include "support/pictures_sandbox.h"

namespace canvastest {

constexpr COLORREF textColor = 0x96C864;
constexpr char closeNotice[] = "Connection closed\n";

// A connected pair of TCP sockets on 127.0.0.1 and an ephemeral port.
inline void connectLoopback(SOCKET& a, SOCKET& b) {
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    a = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    b = accept(listener, nullptr, nullptr);
    ASSERT_NE(b, INVALID_SOCKET);
    closesocket(listener);
}

// Waits up to timeoutMs for the predicate.
template <class Predicate>
bool waitFor(Predicate ready, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SharedCanvasTest : public ::testing::Test {
protected:
    SOCKET screenSide = INVALID_SOCKET;
    SOCKET peerSide = INVALID_SOCKET;
    std::thread screen;
    std::atomic<bool> returned{false};
    std::filesystem::path pictures;  // where the screen saves, emptied for each test

    void SetUp() override {
        clearPanes();
        pictures = testsupport::sandboxPictures();
        std::filesystem::remove_all(pictures);
        appState.brushColor = 0xFFFFFF;
        appState.brushRadius = 1.0f;
        appState.fullScreen = 0;
        pointerCursorImage = nullptr;
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);  // drop a latched press
        txtest::movePointer(100, 100);
#ifdef _WIN32
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);  // Windows makes no socket before it
#endif
        connectLoopback(screenSide, peerSide);
    }

    // The panes live as long as the program: each test starts from black ones.
    static void clearPanes() {
        for (HDC pane : {SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane()})
            if (pane != nullptr) std::fill(pane->pixels.begin(), pane->pixels.end(), 0x000000u);
    }

    void TearDown() override {
        if (screen.joinable()) {
            if (!returned) {
                // Whatever state it is in, a vanished peer and a key end it.
                shutdown(peerSide, testnet::shutBoth);
                const bool ended = waitFor(
                    [&] {
                        txtest::typeText("q");
                        return returned.load();
                    },
                    20000);
                if (!ended) {
                    ADD_FAILURE() << "the screen did not end";
                    std::abort();
                }
            }
            screen.join();
        }
        closesocket(peerSide);
        closesocket(screenSide);
#ifdef _WIN32
        WSACleanup();
#endif
    }

    void start(PeerWaits waits = PeerWaits{}) {
        screen = std::thread([this, waits] {
            SharedCanvasScreen::run(screenSide, waits);
            returned = true;
        });
    }

    // Waits for the screen to return by itself.
    bool waitReturned(int timeoutMs = 5000) {
        if (!waitFor([&] { return returned.load(); }, timeoutMs)) return false;
        screen.join();
        return true;
    }

    // The bytes of one receive from the screen; empty on time-out or end of stream.
    std::string readMessage(int timeoutMs = 5000) {
        if (!testnet::readableWithin(peerSide, timeoutMs)) return {};
        char bytes[1000];
        const auto n = recv(peerSide, bytes, sizeof bytes, 0);
        return n > 0 ? std::string(bytes, std::size_t(n)) : std::string();
    }

    void reply(const std::string& text) {
        ASSERT_EQ(send(peerSide, text.data(), text.size(), 0), ssize_t(text.size()));
    }

    // Answers the waiting frame and returns the screen's message of the next one.
    std::string exchange(const std::string& peerText) {
        reply(peerText);
        return readMessage();
    }

    // Ends the screen with a press on "Exit" while the frame waits for our answer.
    void endWithExit() {
        txtest::movePointer(750, 550);
        txtest::setLeftButton(true);
        reply(idle());
        ASSERT_TRUE(waitReturned());
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);
    }

    // The peer's state text with the radius printed as the protocol prints it.
    static std::string state(int x, int y, int leftDown, int r, int g, int b, const char* radius) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(leftDown) + " " +
               std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " + radius;
    }
    static std::string idle() { return state(0, 0, 0, 0, 0, 0, "1.000000"); }

    // The window shows the ending screen: the message in the text colour around the centre,
    // the lock released and the frame's palette gone.
    static bool endingShown() {
        if (txtest::redrawLockCount() != 0) return false;
        if (txtest::presentedPixel(75, 550) != 0x000000) return false;  // no red swatch
        int ink = 0;
        for (int x = 150; x < 650; ++x)
            if (txtest::presentedPixel(x, 300) != 0x000000) ++ink;
        return ink > 0;
    }

    static COLORREF panePixel(HDC pane, int x, int y) {
        return pane->pixels[std::size_t(y) * std::size_t(pane->width) + std::size_t(x)];
    }
};

}  // namespace canvastest
