; SPDX-License-Identifier: MIT
; The RUDAZEZU2 client for the PC-8801: images standard 2D floppies, writes them
; back and reads the ROMs for the PC at the other end of the RS-232C line.
; Loaded and started at C000h by pelko2.bas (CLEAR has put BASIC's memory top
; below it). It runs with interrupts off, polls the 8251 and the disk unit's
; 8255, and never returns to BASIC: after the PC's end command it waits for the
; next command, a new hello included. Its buffers take 8400h-BDFFh, where BASIC's
; program and variables were, and its variables, stack and CRC table DC00h-DFFFh.

        org 0C000h

VERSION_MAJOR   equ 2
VERSION_MINOR   equ 6

TRACK_BUFFER    equ 8400h       ; a reply being built, or a track write expanded
TRACK_CAPACITY  equ 1200h
RX_BUFFER       equ 9600h       ; the payload of the packet received
RX_CAPACITY     equ 2800h
VARIABLES       equ 0DC00h
STACK_TOP       equ 0DE00h
CRC_TABLE_LO    equ 0DE00h
CRC_TABLE_HI    equ 0DF00h

CMD_END         equ 00h
CMD_HELLO       equ 01h
CMD_MEDIA       equ 02h
CMD_READ_START  equ 03h
CMD_READ_TRACK  equ 04h
CMD_READ_STEP   equ 05h
CMD_READ_ROM    equ 07h
CMD_WRITE_TRACK equ 09h

MEDIA_2D        equ 0
MEDIA_FOR_WRITING equ 80h
MEDIA_ANY       equ 0FFh
MEDIA_UNKNOWN   equ 0FFh        ; the reply when no standard disk is found

; Variables (cleared at start).
crc             equ VARIABLES + 00h
bit_count       equ VARIABLES + 02h
bit_acc         equ VARIABLES + 03h
pushed_back     equ VARIABLES + 04h
rx_start        equ VARIABLES + 05h
rx_sequence     equ VARIABLES + 06h
rx_length       equ VARIABLES + 08h
sequence        equ VARIABLES + 0Ah
reply_byte      equ VARIABLES + 0Ch
rle_out_start   equ VARIABLES + 0Eh
rle_end         equ VARIABLES + 10h
rle_literal     equ VARIABLES + 12h
lz_out_start    equ VARIABLES + 14h
lz_length       equ VARIABLES + 16h
lz_bits         equ VARIABLES + 18h
lz_out_end      equ VARIABLES + 1Ah
lz_lo           equ VARIABLES + 1Ch
lz_hi           equ VARIABLES + 1Dh
lz_count        equ VARIABLES + 1Eh
disk_drive      equ VARIABLES + 20h
disk_track      equ VARIABLES + 21h
disk_status     equ VARIABLES + 22h
next_track      equ VARIABLES + 23h
write_pending   equ VARIABLES + 24h
write_track     equ VARIABLES + 25h
write_sequence  equ VARIABLES + 26h
write_payload   equ VARIABLES + 28h
write_end       equ VARIABLES + 2Ah
write_records   equ VARIABLES + 2Ch
floppy_formatted equ VARIABLES + 2Eh
args            equ VARIABLES + 30h     ; the command's first four bytes
hello_reply     equ VARIABLES + 34h     ; five bytes
write_next      equ VARIABLES + 3Ah
sector_errors   equ VARIABLES + 40h     ; one byte for each sector of a track

start:
        di
        ld sp,STACK_TOP
        ld hl,VARIABLES
        ld b,0
start_clear:
        ld (hl),0
        inc hl
        djnz start_clear
        call ser_init
        call crc_init
        call fdd_init

main_loop:
        call recv_packet
        jr c,main_loop
        cp START_COMMAND
        jr z,main_command
        ; a data packet counts only as the payload of the track write just asked for
        ld a,(write_pending)
        or a
        jr z,main_loop
        ld hl,(rx_sequence)
        ld de,(write_sequence)
        or a
        sbc hl,de
        jr nz,main_loop
        xor a
        ld (write_pending),a
        call write_data
        jr main_loop

main_command:
        xor a
        ld (write_pending),a
        ld hl,(rx_sequence)
        ld (sequence),hl
        ld hl,RX_BUFFER
        ld de,args
        ld bc,4
        ldir
        ld hl,(rx_length)
        ld a,h
        or l
        jr z,main_refuse
        ld a,(args)
        ld hl,commands
main_find:
        ld c,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        cp c
        jr z,main_run
        inc c                   ; FFh ends the table
        jr nz,main_find
main_refuse:
        xor a                   ; acknowledgement 0: refused
        call send_reply_byte
        jr main_loop
main_run:
        push de
        ld a,1                  ; acknowledgement 1: accepted
        call send_reply_byte
        ld hl,main_loop
        ex (sp),hl
        jp (hl)

commands:
        db CMD_END
        dw main_loop
        db CMD_HELLO
        dw do_hello
        db CMD_MEDIA
        dw do_media
        db CMD_READ_START
        dw do_read_start
        db CMD_READ_TRACK
        dw do_read_track
        db CMD_READ_STEP
        dw do_read_step
        db CMD_READ_ROM
        dw do_read_rom
        db CMD_WRITE_TRACK
        dw do_write_track
        db 0FFh
        dw main_loop

; Version 2.06; 2D drives only; the kanji ROMs found; a port that cannot change
; its rate, so the PC never asks for replies at twice the rate.
do_hello:
        ld hl,hello_reply
        ld (hl),VERSION_MAJOR
        inc hl
        ld (hl),VERSION_MINOR
        inc hl
        ld (hl),0
        inc hl
        push hl
        call rom_mask
        pop hl
        ld (hl),a
        inc hl
        ld (hl),0
        ld hl,hello_reply
        ld bc,5
        jp send_reply

; Media (drive, type): for reading, sector 1 of track 0 must read as a standard
; sector, else the disk's type is unknown; for writing, a 2D floppy is taken as it
; is (the unit has no command to tell a write-protected one).
do_media:
        ld a,(args + 1)
        and 1
        ld (disk_drive),a
        xor a
        ld (floppy_formatted),a
        ld a,(args + 2)
        cp MEDIA_ANY
        jr z,do_media_read
        cp MEDIA_FOR_WRITING + MEDIA_2D
        jr z,do_media_ready
        cp MEDIA_2D
        jr nz,do_media_unknown
do_media_read:
        xor a
        ld (disk_track),a
        ld hl,TRACK_BUFFER
        ld d,1
        ld e,1
        call fdd_read
        jr c,do_media_unknown
do_media_ready:
        ld a,MEDIA_2D
        jp send_reply_byte
do_media_unknown:
        ld a,MEDIA_UNKNOWN
        jp send_reply_byte

do_read_start:
        ld a,(args + 1)
        ld (next_track),a
        xor a
        jp send_reply_byte

; Read track and step (next, fast): the current track, then `next` becomes current.
; A request naming the track already current repeats one whose reply the PC
; missed: the track before it is sent again.
do_read_step:
        ld a,(next_track)
        ld b,a
        ld a,(args + 1)
        ld (next_track),a
        cp b
        jr nz,do_read_step_send
        or a
        jr z,do_read_step_send
        dec a
        ld b,a
do_read_step_send:
        ld a,b
        jr do_read_send
do_read_track:
        ld a,(next_track)
do_read_send:
        ld (disk_track),a
        call track_reply
        jp send_reply

do_read_rom:
        ld a,(args + 1)
        call rom_block
        ld hl,TRACK_BUFFER
        ld bc,ROM_BLOCK_SIZE
        jp send_reply

; Write track (t, length): the data packet with the same sequence number follows.
do_write_track:
        ld a,(args + 1)
        ld (write_track),a
        ld hl,(sequence)
        ld (write_sequence),hl
        ld a,1
        ld (write_pending),a
        ret

; The track write's data has arrived in RX_BUFFER: raw, or an LZ block followed by
; the CRC of the raw bytes.
write_data:
        ld bc,(rx_length)
        ld hl,RX_CAPACITY
        or a
        sbc hl,bc
        jr c,write_data_malformed
        ld hl,RX_BUFFER
        ld a,(rx_start)
        cp START_BLOCK
        jr nz,write_data_apply
        ld hl,-4
        add hl,bc
        jr nc,write_data_malformed
        push bc
        ld hl,RX_BUFFER
        ld de,TRACK_BUFFER
        ld bc,TRACK_CAPACITY
        call lz_decode
        pop de
        jr c,write_data_malformed
        ; the raw data's CRC stands in the packet's last two bytes
        push hl
        ld hl,RX_BUFFER - 2
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        pop bc
        push bc
        push de
        ld hl,TRACK_BUFFER
        call crc_block
        pop de
        pop bc
        or a
        sbc hl,de
        jr nz,write_data_malformed
        ld hl,TRACK_BUFFER
write_data_apply:
        call track_write
        jp send_reply_byte
write_data_malformed:
        ld a,WRITE_MALFORMED
        jp send_reply_byte

        include "serial.asm"
        include "framing.asm"
        include "blocks.asm"
        include "lz.asm"
        include "disk.asm"
        include "tracks.asm"
        include "rom.asm"

client_end:
