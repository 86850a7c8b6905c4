// The host's bind error on an X server with only its built-in fonts, where SDL has no message
// box: the kit's own box shows it, titled "Error", over the window; the program waits in it,
// Return dismisses it, and the program ends with status 3.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "harness.h"
#include "linked_pair.h"

using namespace e2e;

namespace {

// Holds the drawing port on every local address, as another program hosting would.
class PortHolder {
public:
    PortHolder() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(46697);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // Connections of an earlier test may linger on the port (TIME_WAIT); a listener with
        // the port reused still keeps every other bind out.
        const int yes = 1;
        held_ = socket_ >= 0 &&
                setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(socket_, 1) == 0;
    }
    ~PortHolder() {
        if (socket_ >= 0) close(socket_);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool held() const { return held_; }

private:
    int socket_;
    bool held_ = false;
};

TEST(BindErrorBox, ShowsWithoutCoreFontsAndReturnEndsWithStatus3) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    const PortHolder holder;
    ASSERT_TRUE(holder.held()) << "port 46697 is taken by something else";
    Running quillo(linuxCopy("host"), 1024, 768, CoreFonts::BuiltInsOnly);
    ASSERT_NO_FATAL_FAILURE(quillo.toMenu());
    const Display& display = quillo.display();
    quillo.window()->moveMouse(400, 125);  // "Server"
    display.mouseDown();

    std::vector<Window> boxes = display.findWindowsTitled("Error", 10s);
    display.mouseUp();
    ASSERT_EQ(boxes.size(), 1u) << quillo.program().report();
    const auto at = boxes[0].geometry();
    const auto canvas = quillo.window()->geometry();
    ASSERT_TRUE(at && canvas);
    EXPECT_NEAR(at->x + at->width / 2, canvas->x + canvas->width / 2, 1);
    EXPECT_NEAR(at->y + at->height / 2, canvas->y + canvas->height / 2, 1);

    // Modal: the program waits in the box, and the box carries its text.
    EXPECT_FALSE(quillo.program().waitForExit(300ms).has_value());
    const auto face = boxes[0].captureUntil([](const Screenshot& s) {
        return s.count(60, 0, s.width(), s.height() - 48, Pixel{}, 90) > 60;
    });
    ASSERT_TRUE(face.has_value());
    face->savePng(artifactDir() / "bind-error-box.png");
    EXPECT_GT(face->count(60, 0, face->width(), face->height() - 48, Pixel{}, 90), 60);
    if (const auto screen = display.capture()) screen->savePng(artifactDir() / "screen.png");

    boxes[0].sendKey("Return");
    EXPECT_EQ(quillo.program().waitForExit(10s), exitedWith(3)) << quillo.program().report();
    EXPECT_EQ(quillo.program().stderrText().find("Bind error"), std::string::npos)
        << "written to stderr instead of shown\n"
        << quillo.program().report();
#endif
}

}  // namespace
