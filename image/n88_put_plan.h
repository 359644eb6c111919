// SPDX-License-Identifier: MIT
// What a host file becomes when it is put into a disk: its kind (asked, or guessed
// from its name's extension and its bytes) and the bytes as the file system stores
// them. The command line's put and the window's drop decide it here, alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/n88_fs.h"
#include "image/n88_fs_write.h"

namespace rz {

// The kind asked for; Guess leaves it to the name and the bytes.
enum class N88PutAsk { Guess, Ascii, Basic, MachineCode };

struct N88PutPlan {
  enum class Outcome {
    Planned,    // `kind` and `stored` are set
    Undecided,  // a guess was asked and the bytes do not tell: ask the kind
    Refused,    // `why` (English) says why the bytes cannot be stored so
  };
  Outcome outcome = Outcome::Refused;
  N88Kind kind = N88Kind::Ascii;
  std::vector<uint8_t> stored;
  bool guessed = false;      // the kind came from the guess
  bool fromListing = false;  // BASIC tokenised from a listing (else as stored)
  int listingLines = 0;      // program lines of that listing
  bool needsLoad = false;    // refused as machine code with no load address given or carried
  std::string why;
  bool ok() const { return outcome == Outcome::Planned; }
};

// The largest host file put reads: above what any disk holds even as a UTF-8 text
// or listing (a 2HD disk holds about 1 MB), so a larger one is refused unread.
inline constexpr int64_t kLargestN88PutSource = int64_t{4} << 20;

// `bytes` of a host file put under `asName` (its extension helps the guess). A
// machine code file is stored after the load and end addresses: `load` gives them,
// or without it the file must already begin with them (as `get` writes it). UTF-8
// text becomes PC-8801 codes with CR LF line ends; a BASIC listing is tokenised.
N88PutPlan PlanN88Put(const std::vector<uint8_t>& bytes, const std::string& asName, N88PutAsk ask,
                      std::optional<uint16_t> load);

// ADDR as &HXXXX, 0xXXXX, XXXXH or decimal, from 0 to &HFFFF.
bool ParseN88Address(std::string text, uint16_t& out);

// A name typed as UTF-8 (kana, graphic characters, CP932 pairs, \xNN) as the file
// system holds it; false with `why` (English) when it has no such form or does not fit.
bool N88NameFromUtf8(const std::string& utf8, N88Name& out, std::string& why);

}  // namespace rz
