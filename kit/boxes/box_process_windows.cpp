// Windows shows its boxes in the program's own process: there is no child to tie.
#include "kit/boxes/box_process.h"

BoxProcessTied::BoxProcessTied() = default;

BoxProcessTied::~BoxProcessTied() = default;
