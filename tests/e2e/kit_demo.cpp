// The kit's own window program, written the way the screens are (kit/tx.h and platform/*.h
// only), for end-to-end tests and for a first look on a new machine.
//
// It opens the 800 x 600 canvas window (windowed; "fullscreen" as the first argument asks for
// full-screen), draws known things at known places, presents them, then runs a frame loop
// that raises and releases the redraw lock each frame. Everything it notices goes to stdout,
// one line each, flushed at once, so a test can follow it step by step:
//
//   ready                          the picture below is presented
//   pointer X Y                    the pointer moved to (X, Y), client coordinates
//   press X Y / release X Y        the left button went down / up (a click between two frames
//                                  gives both)
//   Tab:     reading               the console prompt "Type a line: " is up; type a line
//            line: TEXT            the line read
//   Escape:  box                   an error box captioned "Error" is about to show
//            box closed N          the box returned N (1 for OK)
//   Space:   bye                   the program releases the kit and ends with status 0
//
// The picture (all edges as the kit's box rules say: right and bottom edges left out):
//   red filled rectangle     x 100..299, y 150..249
//   green filled ellipse     box (400, 150)-(600, 250), centre (500, 200)
//   blue line                y 350, x 100..699
//   white text "Quillo kit"  top-left (100, 400), "Arial" 40 px
//   yellow square            x 640..679, y 440..479, with cursor.bmp (when it can be read)
//                            drawn over it at (650, 450), its black pixels left out
#include <cstdio>
#include <cstring>

#include "kit/boxes/win_messagebox.h"
#include "kit/console/win_console.h"
#include "kit/tx.h"
#include "platform/win_keys.h"
#include "platform/win_sync.h"

namespace {

void say(const char* format, int a = 0, int b = 0) {
    std::printf(format, a, b);
    std::printf("\n");
    std::fflush(stdout);
}

void drawPicture(HDC cursor) {
    txSetFillColor(0x000000);
    txClear();

    txSetColor(RGB(255, 0, 0));
    txSetFillColor(RGB(255, 0, 0));
    txRectangle(100, 150, 300, 250);

    txSetColor(RGB(0, 255, 0));
    txSetFillColor(RGB(0, 255, 0));
    txEllipse(400, 150, 600, 250);

    txSetColor(RGB(0, 0, 255));
    txLine(100, 350, 700, 350);

    txSetColor(RGB(255, 255, 255));
    txSelectFont("Arial", 40, 0, 0, false, false, false);
    txTextOut(100, 400, "Quillo kit");

    txSetColor(RGB(255, 255, 0));
    txSetFillColor(RGB(255, 255, 0));
    txRectangle(640, 440, 680, 480);
    if (cursor != nullptr) txTransparentBlt(txDC(), 650, 450, 11, 11, cursor, 0, 0);
}

// Reading a key's state clears its "pressed since" bit: keys that were part of typed text
// must not count as commands afterwards.
void forgetCommandKeys() {
    GetAsyncKeyState(VK_TAB);
    GetAsyncKeyState(VK_ESCAPE);
    GetAsyncKeyState(VK_SPACE);
}

void readOneLine() {
    consoleDiscardInput();
    consoleWrite("Type a line: ");
    say("reading");
    char line[108] = {};
    consoleReadLine(line, sizeof line);
    std::printf("line: %s\n", line);
    std::fflush(stdout);
    forgetCommandKeys();
}

void showErrorBox() {
    say("box");
    const int result =
        MessageBoxA(txWindow(), "Something went wrong #10061!", "Error", MB_ICONERROR | MB_OK);
    say("box closed %d", result);
    forgetCommandKeys();
}

}  // namespace

int main(int argc, char** argv) {
    const bool fullScreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
    txCreateWindow(fullScreen, 800, 600);
    HDC cursor = txLoadImage("cursor.bmp");
    if (cursor == nullptr) say("no cursor.bmp");

    txRaiseRedrawLock();
    drawPicture(cursor);
    txReleaseRedrawLock();
    forgetCommandKeys();
    GetAsyncKeyState(VK_LBUTTON);
    say("ready");

    int lastX = txMouseX();
    int lastY = txMouseY();
    bool down = false;
    for (;;) {
        txRaiseRedrawLock();
        const int x = txMouseX();
        const int y = txMouseY();
        if (x != lastX || y != lastY) {
            say("pointer %d %d", x, y);
            lastX = x;
            lastY = y;
        }
        const SHORT button = GetAsyncKeyState(VK_LBUTTON);
        const bool nowDown = (button & 0x8000) != 0;
        const bool pressedSince = (button & 1) != 0;
        if (pressedSince || (nowDown && !down)) say("press %d %d", x, y);
        if (!nowDown && (down || pressedSince)) say("release %d %d", x, y);
        down = nowDown;

        const bool tab = (GetAsyncKeyState(VK_TAB) & 1) != 0;
        const bool escape = (GetAsyncKeyState(VK_ESCAPE) & 1) != 0;
        const bool space = (GetAsyncKeyState(VK_SPACE) & 1) != 0;
        // Every way out of the frame releases the lock first, as the screens do.
        txReleaseRedrawLock();
        if (tab) readOneLine();
        if (escape) showErrorBox();
        if (space) break;
    }

    say("bye");
    txDeleteDC(cursor);
    CloseHandle(txWindowThreadHandle());
    txWindowThreadHandle() = nullptr;
    FreeConsole();
    DeleteCriticalSection(&txKitLock());
    return 0;
}
