; SPDX-License-Identifier: MIT
; ROM blocks of 4096 bytes, numbered as the PC asks for them:
;   0-31 kanji ROM level 1, 32-63 level 2 (ports E8h-E9h / ECh-EDh: the address
;        low and high byte written, the character's two bytes read back, the
;        even one from the second port),
;   64-71 N88-BASIC ROM, 72-79 N-BASIC ROM (0000h-7FFFh, port 31h bit 2),
;   80-87 the four extension ROMs, two blocks each (6000h-7FFFh with port 71h
;        bit 0 = 0, the ROM chosen by port 32h bits 1-0),
;   88 the disk unit's ROM (2 KB, read with the unit's send-memory command).
; Every other block, and what a ROM does not fill, reads as FFh.

KANJI1_PORT     equ 0E8h
KANJI2_PORT     equ 0ECh
ROM_MODE        equ 31h
ROM_MODE_N88    equ 00h         ; N88-BASIC ROM at 0000h-7FFFh
ROM_MODE_N      equ 04h         ; N-BASIC ROM there
EXT_SELECT      equ 32h
EXT_ENABLE      equ 71h
EXT_OFF         equ 0FFh
EXT_ON          equ 0FEh
ROM_BLOCK_SIZE  equ 4096
UNIT_ROM_SIZE   equ 2048

; Fills TRACK_BUFFER with ROM block A.
rom_block:
        push af
        ld hl,TRACK_BUFFER
        ld bc,ROM_BLOCK_SIZE
rom_block_fill:
        ld (hl),0FFh
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,rom_block_fill
        pop af
        ld hl,TRACK_BUFFER
        cp 32
        jr c,rom_kanji1
        cp 64
        jr c,rom_kanji2
        cp 72
        jr c,rom_n88
        cp 80
        jr c,rom_n
        cp 88
        jr c,rom_extension
        ret nz
        ; the disk unit's ROM
        ld de,0
        ld bc,UNIT_ROM_SIZE
        jp fdd_memory

rom_kanji1:
        ld c,KANJI1_PORT
        jr rom_kanji
rom_kanji2:
        sub 32
        ld c,KANJI2_PORT
; 2048 characters from character A * 2048 of the kanji ROM at port C.
rom_kanji:
        add a,a
        add a,a
        add a,a
        ld d,a                  ; A * 2048 = (A * 8) * 256
        ld e,0
        ld b,8                  ; 8 * 256 characters
        push bc
rom_kanji_loop:
        out (c),e
        inc c
        out (c),d
        in a,(c)                ; the even byte
        ld (hl),a
        inc hl
        dec c
        in a,(c)
        ld (hl),a
        inc hl
        inc e
        jr nz,rom_kanji_loop
        inc d
        pop af                  ; the count, in A
        dec a
        ret z
        push af
        jr rom_kanji_loop

rom_n88:
        sub 64
        ld b,ROM_MODE_N88
        jr rom_main
rom_n:
        sub 72
        ld b,ROM_MODE_N
; 4096 bytes from A * 4096 with port 31h set to B.
rom_main:
        add a,a
        add a,a
        add a,a
        add a,a
        ld h,a
        ld l,0
        ld a,b
        out (ROM_MODE),a
        ld a,EXT_OFF
        out (EXT_ENABLE),a
        ld de,TRACK_BUFFER
        ld bc,ROM_BLOCK_SIZE
        ldir
        ld a,ROM_MODE_N88
        out (ROM_MODE),a
        ret

rom_extension:
        sub 80
        ld b,a
        srl b                   ; the ROM
        and 1                   ; its half
        add a,a
        add a,a
        add a,a
        add a,a
        add a,60h
        ld h,a
        ld l,0
        ld a,ROM_MODE_N88
        out (ROM_MODE),a
        in a,(EXT_SELECT)
        ld c,a
        and 0FCh
        or b
        out (EXT_SELECT),a
        ld a,EXT_ON
        out (EXT_ENABLE),a
        push bc
        ld de,TRACK_BUFFER
        ld bc,ROM_BLOCK_SIZE
        ldir
        pop bc
        ld a,EXT_OFF
        out (EXT_ENABLE),a
        ld a,c
        out (EXT_SELECT),a
        ret

; The optional ROMs present, as the hello reply's mask: bit 0 kanji level 1,
; bit 1 level 2. A level counts as present when its first 1024 characters are not
; all FFh (a missing ROM reads as FFh).
rom_mask:
        ld c,KANJI1_PORT
        call rom_kanji_present
        ld a,0
        rla
        ld b,a
        push bc
        ld c,KANJI2_PORT
        call rom_kanji_present
        pop bc
        ld a,0
        rla
        add a,a
        or b
        ret

; Carry set when the kanji ROM at port C has a byte other than FFh in its first
; 1024 characters.
rom_kanji_present:
        ld de,0
rom_kanji_present_loop:
        out (c),e
        inc c
        out (c),d
        in a,(c)
        dec c
        ld b,a
        in a,(c)
        and b
        inc a
        jr nz,rom_kanji_found
        inc de
        ld a,d
        cp 4
        jr nz,rom_kanji_present_loop
        or a
        ret
rom_kanji_found:
        scf
        ret
