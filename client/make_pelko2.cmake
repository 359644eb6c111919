# SPDX-License-Identifier: MIT
# Makes pelko2.bas from the assembled client: an ASCII N88-BASIC program (CR LF
# line ends, the end-of-file byte 1Ah) that carries the machine code as hex DATA,
# checks its length and byte sum, and starts it with CALL.
#   cmake -DBINARY=pelko2.bin -DOUTPUT=pelko2.bas -DADDRESS=C000 -P make_pelko2.cmake
foreach(var BINARY OUTPUT ADDRESS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_pelko2.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${BINARY}" hex HEX)
string(TOUPPER "${hex}" hex)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
if(length EQUAL 0)
  message(FATAL_ERROR "${BINARY} is empty")
endif()

# BASIC's memory top goes just below the code.
math(EXPR top "0x${ADDRESS} - 1" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING "${top}" 2 -1 top)
string(TOUPPER "${top}" top)

set(crlf "\r\n")
set(text "")
string(APPEND text "10 CLEAR 256,&H${top}${crlf}")
string(APPEND text "20 AD=&H${ADDRESS}:S=0:N=0${crlf}")
string(APPEND text "30 READ A$:IF A$=\"*\" THEN 60${crlf}")
string(APPEND text "40 FOR I=1 TO LEN(A$) STEP 2:B=VAL(\"&H\"+MID$(A$,I,2)):POKE AD+N,B:S=S+B:N=N+1:NEXT I:GOTO 30${crlf}")
string(APPEND text "60 READ L,C:IF N<>L OR S<>C THEN PRINT \"CHECKSUM ERROR\":END${crlf}")
string(APPEND text "65 PRINT \"RUDAZEZU2 CLIENT: READY FOR THE PC\"${crlf}")
string(APPEND text "70 X=&H${ADDRESS}:CALL X${crlf}")

# 64 bytes (128 hex digits) a DATA line, lines 1000, 1010, ...
set(sum 0)
set(line 1000)
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 128 chunk)
  string(APPEND text "${line} DATA \"${chunk}\"${crlf}")
  string(LENGTH "${chunk}" chunkDigits)
  set(i 0)
  while(i LESS chunkDigits)
    string(SUBSTRING "${chunk}" ${i} 2 pair)
    math(EXPR sum "${sum} + 0x${pair}")
    math(EXPR i "${i} + 2")
  endwhile()
  math(EXPR at "${at} + 128")
  math(EXPR line "${line} + 10")
endwhile()
if(line GREATER 8990)
  message(FATAL_ERROR "the client is too large for the DATA lines 1000-8990")
endif()
string(APPEND text "9000 DATA \"*\",${length},${sum}${crlf}")

# The end-of-file byte ends the load of "COM:".
string(ASCII 26 eof)
file(WRITE "${OUTPUT}" "${text}${eof}")
