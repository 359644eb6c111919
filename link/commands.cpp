#include "link/commands.h"

namespace rz {

const char* MediaName(int mediaCode) {
  switch (mediaCode) {
    case kMedia2D: return "2D";
    case kMedia2DD: return "2DD";
    case kMedia2HD: return "2HD";
    default: return "???";  // 2 (a client reply never asked for) and anything unknown
  }
}

}  // namespace rz
