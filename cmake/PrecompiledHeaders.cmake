# SPDX-License-Identifier: MIT
# Headers parsed once per target rather than once per file. A third to a half of an
# unoptimised file's compile time is its headers, most of them standard ones.

# Standard headers most of our files include.
set(RZ_PCH_STD_HEADERS
  <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <sstream> <string> <thread> <utility> <vector>)

# rz_sanitizer_pch(TARGET HEADER...): the standard headers and the given ones
# precompiled for a library of the program, in the sanitizer trees only (everything
# there is unoptimised, so the headers weigh most). The other trees build every file
# with its own includes, so a missing include still fails there.
function(rz_sanitizer_pch target)
  if(RZ_SANITIZE OR RZ_TSAN)
    target_precompile_headers(${target} PRIVATE ${RZ_PCH_STD_HEADERS} ${ARGN})
  endif()
endfunction()
