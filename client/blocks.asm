; SPDX-License-Identifier: MIT
; Replies as blocks: a two-byte header (length in bits 0-13, method in 14-15) and
; the body. The client sends run-length blocks (method 1) when they are shorter
; than the raw packet, else the raw bytes behind "#".
; Run-length items: t = 00h..7Fh copies t + 1 bytes, t = 80h..FFh repeats the next
; byte (t - 80h) + 3 times.

RLE_MAX_LITERAL equ 128
RLE_MAX_REPEAT  equ 130

; Sends the BC bytes at HL as the reply to the current command, coded as a
; run-length block in RX_BUFFER when that is shorter.
send_reply:
        push hl
        push bc
        ld de,RX_BUFFER
        call rle_encode         ; HL = block size
        pop bc
        push bc
        or a
        sbc hl,bc
        jr nc,send_reply_raw
        add hl,bc               ; the block's size again
        ld b,h
        ld c,l
        pop hl
        pop hl
        ld hl,RX_BUFFER
        ld a,START_BLOCK
        jp send_packet
send_reply_raw:
        pop bc
        pop hl
        ld a,START_DATA
        jp send_packet

; Sends the one byte A as the reply.
send_reply_byte:
        ld (reply_byte),a
        ld hl,reply_byte
        ld bc,1
        ld a,START_DATA
        jp send_packet

; Run-length codes BC bytes (1..16383) at HL into DE; returns the block's size in HL.
rle_encode:
        ld (rle_out_start),de
        push hl
        add hl,bc
        ld (rle_end),hl
        pop hl
        ld a,c
        ld (de),a
        inc de
        ld a,b
        and 3Fh
        or 40h
        ld (de),a
        inc de
        ld (rle_literal),hl
rle_next:
        ; at the end: the literals left, then done
        push hl
        push de
        ld de,(rle_end)
        or a
        sbc hl,de
        pop de
        pop hl
        jr nc,rle_finish
        ; count the run at HL (at most RLE_MAX_REPEAT, not past the end)
        ld a,(hl)
        ld c,a
        ld b,1
        push hl
rle_count:
        inc hl
        ld a,b
        cp RLE_MAX_REPEAT
        jr z,rle_counted
        push de
        ld de,(rle_end)
        push hl
        or a
        sbc hl,de
        pop hl
        pop de
        jr nc,rle_counted
        ld a,(hl)
        cp c
        jr nz,rle_counted
        inc b
        jr rle_count
rle_counted:
        pop hl
        ld a,b
        cp 3
        jr nc,rle_repeat
        ; one or two bytes: they join the literals
        push de
        ld e,b
        ld d,0
        add hl,de
        pop de
        jr rle_next
rle_repeat:
        push bc
        call rle_flush          ; the literals before the run
        pop bc
        ld a,b
        add a,80h - 3
        ld (de),a
        inc de
        ld a,c
        ld (de),a
        inc de
        push de
        ld e,b
        ld d,0
        add hl,de
        pop de
        ld (rle_literal),hl
        jr rle_next
rle_finish:
        call rle_flush
        ex de,hl
        ld de,(rle_out_start)
        or a
        sbc hl,de
        ret

; Writes the literals from rle_literal up to HL as items of at most 128 bytes.
; Keeps HL; DE moves on.
rle_flush:
        push hl
        ld bc,(rle_literal)
        or a
        sbc hl,bc               ; count
        ld b,h
        ld c,l
        ld hl,(rle_literal)
rle_flush_item:
        ld a,b
        or c
        jr z,rle_flush_done
        ; n = min(count, 128)
        ld a,b
        or a
        jr nz,rle_flush_full
        ld a,c
        cp RLE_MAX_LITERAL + 1
        jr c,rle_flush_some
rle_flush_full:
        ld a,RLE_MAX_LITERAL
rle_flush_some:
        push bc
        ld c,a
        ld b,0
        dec a
        ld (de),a
        inc de
        push bc
        ldir
        pop bc
        ld a,c
        pop bc
        ; count -= n
        push hl
        ld h,b
        ld l,c
        ld c,a
        ld b,0
        or a
        sbc hl,bc
        ld b,h
        ld c,l
        pop hl
        jr rle_flush_item
rle_flush_done:
        pop hl
        ld (rle_literal),hl
        ret
