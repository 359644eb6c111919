# SPDX-License-Identifier: MIT
# How the test programs are compiled. Most of a test file's compile time is the
# optimiser's (the assertion macros expand to much code) and the headers: the tests'
# own code is built without optimisation, the code under test (the libraries and the
# programs) keeps the tree's build type, and the standard, GoogleTest and Qt headers
# are parsed once for all test programs of a folder, into a precompiled header.

# rz_test_build_speed(TARGET): the tests' own code unoptimised in an optimised tree
# (a sanitizer or debug tree builds everything unoptimised already).
function(rz_test_build_speed target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
endfunction()
