; SPDX-License-Identifier: MIT
; Expands the PC's LZ blocks (method 2). Flag bits come eight to a flag byte, most
; significant first; the byte after the eighth bit's token part is the next flag
; byte. Tokens: 1 [b] a literal; 0 [lo] 0 a match of 3 at distance 256 - lo (lo = 0
; ends the block); 0 [lo] 1 <distance code> <length code> a longer match, the
; distance being 65536 - (hi * 256 + lo).
; Every output byte is checked against the block's declared length and the room
; given, and every match against the start of the output.

; HL = block (header first), DE = output, BC = room for the output.
; Returns carry clear with HL = the length expanded; carry set for a block that is
; not LZ, too long, or damaged.
lz_decode:
        ld (lz_out_start),de
        ld a,(hl)
        inc hl
        ld (lz_length),a
        ld a,(hl)
        inc hl
        ld (lz_bits),a
        and 0C0h
        cp 80h
        jp nz,lz_fail
        ld a,(lz_bits)
        and 3Fh
        ld (lz_length + 1),a
        push hl
        ld hl,(lz_length)
        or a
        sbc hl,bc               ; longer than the room?
        pop hl
        jr z,lz_fits
        jr nc,lz_fail
lz_fits:
        push hl
        ld hl,(lz_length)
        add hl,de
        ld (lz_out_end),hl
        pop hl
        ld c,(hl)               ; the first flag byte
        inc hl
        ld b,8
lz_token:
        call lz_bit
        jr nc,lz_match
        ; a literal
        call lz_room_one
        jr c,lz_fail
        ld a,(hl)
        inc hl
        ld (de),a
        inc de
        jr lz_token
lz_match:
        ld a,(hl)
        inc hl
        ld (lz_lo),a
        call lz_bit
        jr c,lz_long
        ld a,(lz_lo)
        or a
        jr z,lz_end
        ld a,0FFh
        ld (lz_hi),a
        ld a,3
        ld (lz_count),a
        xor a
        ld (lz_count + 1),a
        jr lz_copy
lz_long:
        call lz_distance
        call lz_length_code
lz_copy:
        ; source = output + (hi:lo), the 16-bit form of minus the distance
        push hl
        push bc
        ld a,(lz_lo)
        ld l,a
        ld a,(lz_hi)
        ld h,a
        add hl,de               ; carry set unless the distance is 0
        jr nc,lz_copy_fail
        push de
        ld de,(lz_out_start)
        push hl
        or a
        sbc hl,de
        pop hl
        pop de
        jr c,lz_copy_fail       ; before the start of the output
        ; the match must end within the declared length
        push hl
        ld hl,(lz_count)
        add hl,de
        push de
        ld de,(lz_out_end)
        ex de,hl
        or a
        sbc hl,de               ; end - (output + count)
        pop de
        pop hl
        jr c,lz_copy_fail
        ld bc,(lz_count)
        ldir                    ; one byte at a time: a short distance repeats
        pop bc
        pop hl
        jr lz_token
lz_copy_fail:
        pop bc
        pop hl
lz_fail:
        scf
        ret
lz_end:
        ; the block must have produced exactly its declared length
        ld hl,(lz_out_end)
        or a
        sbc hl,de
        jr nz,lz_fail
        ld hl,(lz_length)
        or a
        ret

; Carry set when no room is left for one more byte.
lz_room_one:
        push hl
        ld hl,(lz_out_end)
        scf
        sbc hl,de               ; end - output - 1
        pop hl
        ret

; The next flag bit into carry. B bits are left in C; after the eighth the next
; byte of the stream becomes the flag byte.
lz_bit:
        sla c
        dec b
        ret nz
        ld c,(hl)
        inc hl
        ld b,8
        ret

; Shifts the next flag bit into the low end of A.
lz_bit_into_a:
        push de
        ld d,a
        call lz_bit
        ld a,d
        rla
        pop de
        ret

; Distance code: x, then a 1 closes one of the rows, else more bits follow.
lz_distance:
        xor a
        call lz_bit_into_a      ; x
        call lz_bit
        jr nc,lz_distance_2
        or 0FEh
        jr lz_distance_done
lz_distance_2:
        call lz_bit
        jr nc,lz_distance_3
        or 0FCh
        jr lz_distance_done
lz_distance_3:
        call lz_bit_into_a      ; v = 2x + y
        call lz_bit
        jr nc,lz_distance_4
        or 0F8h
        jr lz_distance_done
lz_distance_4:
        call lz_bit_into_a      ; v = 2v + z
        call lz_bit
        jr nc,lz_distance_5
        or 0F0h
        jr lz_distance_done
lz_distance_5:
        call lz_bit_into_a      ; 2v + w
        or 0E0h
lz_distance_done:
        ld (lz_hi),a
        ret

; Length code into lz_count: 1 -> 3, 01 -> 4, 001 -> 5, 0001 -> 6, 00001x -> 7 + x,
; 000001 [byte] -> 17 + byte, 000000xxx -> 9 + xxx.
lz_length_code:
        ld a,3
lz_length_short:
        push af
        call lz_bit
        jr c,lz_length_found
        pop af
        inc a
        cp 7
        jr nz,lz_length_short
        call lz_bit
        jr nc,lz_length_long
        xor a
        call lz_bit_into_a
        add a,7
        jr lz_length_set
lz_length_found:
        pop af
lz_length_set:
        ld (lz_count),a
        xor a
        ld (lz_count + 1),a
        ret
lz_length_long:
        call lz_bit
        jr nc,lz_length_three
        push de
        ld a,(hl)
        inc hl
        ld e,a
        ld d,0
        push hl
        ld hl,17
        add hl,de
        ld (lz_count),hl
        pop hl
        pop de
        ret
lz_length_three:
        xor a
        call lz_bit_into_a
        call lz_bit_into_a
        call lz_bit_into_a
        add a,9
        jr lz_length_set
