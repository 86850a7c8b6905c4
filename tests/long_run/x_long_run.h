// What the long runs on a real display share with their main.
#pragma once

namespace e2e {
class Display;
}

namespace xlongrun {

// The run's Xvfb server, on which the canvas window lives.
inline e2e::Display* display = nullptr;

}  // namespace xlongrun
