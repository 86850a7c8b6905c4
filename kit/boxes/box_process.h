// SDL shows its boxes under X in a process of their own: it forks a child for each box (on
// Wayland, one that runs zenity) and waits for it. A program that ends while it waits (by an end
// signal's default action, or exit from another thread) would leave that child showing the box
// to no one. While a BoxProcessTied lives, a process forked on the same thread is tied to the
// program: the system kills it when the program ends, however it ends.
#pragma once

class BoxProcessTied {
public:
    BoxProcessTied();
    ~BoxProcessTied();
    BoxProcessTied(const BoxProcessTied&) = delete;
    BoxProcessTied& operator=(const BoxProcessTied&) = delete;
};
