// A small program that saves a drawing through the kit as Quillo does, for the tests that need a
// save in a process of its own (to slow it, kill it, or refuse it a call; support/slow_writes.cpp):
//
//   picture_saver <file name> [saves]
//
// On a headless canvas it draws strokes in several colours, copies the 800 x 500 picture off
// it, and saves it `saves` times (1 by default) under the name with txSaveImage, printing
// "saved <name taken> <milliseconds>" for each; "failed <why>" and status 1 on a failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_saver <file name> [saves]\n");
        return 2;
    }
    const int saves = argc > 2 ? std::atoi(argv[2]) : 1;
    txtest::useHeadless();
    txCreateWindow(false, 800, 600);
    txSetFillColor(RGB(0, 0, 0));
    txClear();
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 200, 0), RGB(0, 80, 255),
                                RGB(255, 220, 0)};
    for (int i = 0; i < 40; ++i) {
        txSetFillColor(colours[i % 5]);
        txStrokeBand(20 + (i * 37) % 760, 30 + (i * 53) % 440, 40 + (i * 91) % 740,
                     20 + (i * 29) % 460, 2 + i % 9);
    }
    const HDC picture = txCreateCompatibleDC(800, 500);
    txBitBlt(picture, 0, 0, 800, 500, txDC());
    for (int save = 0; save < saves; ++save) {
        std::string why, savedAs;
        const auto start = std::chrono::steady_clock::now();
        const bool saved = txSaveImage(picture, argv[1], &why, &savedAs);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (!saved) {
            std::printf("failed %s\n", why.c_str());
            return 1;
        }
        std::printf("saved %s %.2f\n", savedAs.c_str(), took.count());
        std::fflush(stdout);
    }
    txDeleteDC(picture);
    return 0;
}
