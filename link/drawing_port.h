// The TCP port both peers use, on IPv4.
#pragma once

constexpr unsigned short DrawingPort = 46697;
