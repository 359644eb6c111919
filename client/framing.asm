; SPDX-License-Identifier: MIT
; Packets on the line: a start character, then the sequence number, the payload
; length, the payload and a CRC-16, all cut into 7-bit groups sent as 40h + value.
; The CRC is CRC-16/CCITT-FALSE (polynomial 1021h, preset FFFFh), through a table of
; 256 entries built at start: low bytes in one page, high bytes in the next.

START_COMMAND   equ '!'
START_DATA      equ '#'
START_BLOCK     equ '$'
START_DATA_ALT  equ '%'

; Builds the CRC table: entry i is eight MSB-first steps on i * 256.
crc_init:
        ld hl,CRC_TABLE_LO
crc_init_entry:
        ld d,l                  ; value = i * 256
        ld e,0
        ld b,8
crc_init_step:
        sla e
        rl d
        jr nc,crc_init_next
        ld a,d
        xor 10h
        ld d,a
        ld a,e
        xor 21h
        ld e,a
crc_init_next:
        djnz crc_init_step
        ld (hl),e               ; low byte
        inc h
        ld (hl),d               ; high byte
        dec h
        inc l
        jr nz,crc_init_entry
        ret

crc_reset:
        push hl
        ld hl,0FFFFh
        ld (crc),hl
        pop hl
        ret

; Feeds A into the running CRC. Keeps every register but the flags.
crc_feed:
        push af
        push bc
        push hl
        ld hl,(crc)
        xor h                   ; index = high byte XOR data
        ld c,l
        ld l,a
        ld h,CRC_TABLE_HI / 256
        ld a,(hl)
        xor c                   ; new high = old low XOR table high
        ld b,a
        dec h
        ld l,(hl)               ; new low = table low
        ld h,b
        ld (crc),hl
        pop hl
        pop bc
        pop af
        ret

; CRC of BC bytes at HL, from FFFFh; result in HL. Keeps DE.
crc_block:
        call crc_reset
crc_block_loop:
        ld a,b
        or c
        jr z,crc_block_done
        ld a,(hl)
        call crc_feed
        inc hl
        dec bc
        jr crc_block_loop
crc_block_done:
        ld hl,(crc)
        ret

; ---- sending ----

; Sends one packet: start character A, the current sequence number, BC payload
; bytes from HL.
send_packet:
        call ser_put
        call crc_reset
        xor a
        ld (bit_count),a
        ld (bit_acc),a
        push hl
        ld a,(sequence)
        call put_byte_crc
        ld a,(sequence + 1)
        call put_byte_crc
        ld a,c
        call put_byte_crc
        ld a,b
        call put_byte_crc
        pop hl
send_packet_payload:
        ld a,b
        or c
        jr z,send_packet_crc
        ld a,(hl)
        call put_byte_crc
        inc hl
        dec bc
        jr send_packet_payload
send_packet_crc:
        ld hl,(crc)
        ld a,l
        call put_byte
        ld a,h
        call put_byte
        ; the last character carries the bits left over, zero-filled
        ld a,(bit_count)
        or a
        ret z
        ld a,(bit_acc)
        jr put_wire

put_byte_crc:
        call crc_feed
        ; falls through
; Packs A into the character stream (bit count k, accumulator a): one character of
; the top 7 - k bits with the bits left from before, and a second one when seven
; bits are left over. Keeps BC, DE, HL.
put_byte:
        push bc
        push de
        ld d,a                  ; the byte
        ld a,(bit_count)
        ld c,a                  ; k
        inc a
        ld b,a                  ; k + 1 right shifts
        ld a,d
put_byte_right:
        srl a
        djnz put_byte_right
        ld e,a
        ld a,(bit_acc)
        or e
        call put_wire
        ld a,c
        cp 6
        jr z,put_byte_seventh
        ld a,6
        sub c
        ld b,a                  ; 6 - k left shifts (1..6)
        ld a,d
put_byte_left:
        add a,a
        djnz put_byte_left
        ld (bit_acc),a
        ld a,c
        inc a
        ld (bit_count),a
        pop de
        pop bc
        ret
put_byte_seventh:
        ld a,d
        call put_wire
        xor a
        ld (bit_count),a
        ld (bit_acc),a
        pop de
        pop bc
        ret

; Sends the 7-bit value in A as a wire character.
put_wire:
        and 7Fh
        add a,40h
        jp ser_put

; ---- receiving ----

; Receives one packet into RX_BUFFER (at most RX_CAPACITY payload bytes are kept,
; the rest is read and checked). Returns with carry clear for a good packet: A the
; start character, rx_sequence and rx_length set. Carry set: a damaged packet,
; already dropped.
recv_packet:
        ld a,(pushed_back)
        or a
        jr z,recv_hunt_read
        ld b,a
        xor a
        ld (pushed_back),a
        ld a,b
        jr recv_hunt_test
recv_hunt_read:
        call ser_get
recv_hunt_test:
        cp START_COMMAND
        jr z,recv_started
        cp START_DATA
        jr z,recv_started
        cp START_BLOCK
        jr z,recv_started
        cp START_DATA_ALT
        jr nz,recv_hunt_read
recv_started:
        ld (rx_start),a
        call crc_reset
        xor a
        ld (bit_count),a
        ld (bit_acc),a
        call get_byte_crc
        ret c
        ld (rx_sequence),a
        call get_byte_crc
        ret c
        ld (rx_sequence + 1),a
        call get_byte_crc
        ret c
        ld (rx_length),a
        call get_byte_crc
        ret c
        and 3Fh                 ; the low 14 bits are the length
        ld (rx_length + 1),a
        ld hl,RX_BUFFER
        ld de,(rx_length)
recv_payload:
        ld a,d
        or e
        jr z,recv_check
        call get_byte_crc
        ret c
        push hl
        push de
        ld de,RX_BUFFER + RX_CAPACITY
        or a
        sbc hl,de
        pop de
        pop hl
        jr nc,recv_payload_drop ; beyond the buffer: checked, not kept
        ld (hl),a
recv_payload_drop:
        inc hl
        dec de
        jr recv_payload
recv_check:
        call get_byte
        ret c
        ld e,a
        call get_byte
        ret c
        ld d,a
        ld hl,(crc)
        or a
        sbc hl,de
        scf
        ret nz
        ld a,(rx_start)
        or a                    ; carry clear
        ret

get_byte_crc:
        call get_byte
        ret c
        jp crc_feed

; Unpacks the next byte: with k = 0 a first character fills the accumulator; each
; further character completes one byte. Carry set when a character was no packet
; character (it is kept for the next hunt). Keeps BC, DE, HL.
get_byte:
        push bc
        push de
        push hl
        ld a,(bit_count)
        or a
        jr nz,get_byte_have
        call get_wire
        jr c,get_byte_end
        add a,a
        ld (bit_acc),a
        ld a,7
        ld (bit_count),a
get_byte_have:
        call get_wire
        jr c,get_byte_end
        ld c,a                  ; v
        ld a,(bit_count)
        ld e,a                  ; k
        dec a
        ld b,a                  ; k - 1 right shifts
        ld a,c
        jr z,get_byte_merge
get_byte_right:
        srl a
        djnz get_byte_right
get_byte_merge:
        ld hl,bit_acc
        or (hl)
        ld d,a                  ; the byte
        ld a,9
        sub e
        ld b,a                  ; 9 - k left shifts (2..8)
        ld a,c
get_byte_left:
        add a,a
        djnz get_byte_left
        ld (hl),a
        ld a,e
        dec a
        ld (bit_count),a
        ld a,d
        or a                    ; carry clear
get_byte_end:
        pop hl
        pop de
        pop bc
        ret

; Reads one character; returns its 7-bit value, or carry set when it lies outside
; 40h..BFh (then it is kept as the pushed-back character).
get_wire:
        call ser_get
        ld b,a
        sub 40h
        cp 80h
        ccf
        ret nc
        ld a,b
        ld (pushed_back),a
        scf
        ret
