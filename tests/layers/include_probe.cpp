// SPDX-License-Identifier: MIT
// A source that includes one header, compiled as a layer's own sources are: it
// builds exactly when that layer may use the header.
#include RZ_PROBE_HEADER

int main() { return 0; }
