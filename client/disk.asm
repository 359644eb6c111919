; SPDX-License-Identifier: MIT
; The disk sub-system, reached through the 8255 at FCh-FFh: port B (FDh) carries
; bytes to it, port A (FCh) bytes from it, port C's upper half our handshake lines
; (set and reset one at a time through FFh), its lower half the unit's.
; Every wait gives up after about two minutes at 4 MHz (a unit that is missing or
; hangs; formatting a whole floppy takes about one): the routine then returns with
; carry set.

PPI_FROM_UNIT   equ 0FCh
PPI_TO_UNIT     equ 0FDh
PPI_LINES       equ 0FEh
PPI_CONTROL     equ 0FFh
PPI_MODE        equ 91h
ATN_ON          equ 0Fh
ATN_OFF         equ 0Eh
DAC_ON          equ 0Dh
DAC_OFF         equ 0Ch
RFD_ON          equ 0Bh
RFD_OFF         equ 0Ah
DAV_ON          equ 09h
DAV_OFF         equ 08h
UNIT_DAV        equ 01h
UNIT_RFD        equ 02h
UNIT_DAC        equ 04h

UNIT_WRITE      equ 01h
UNIT_READ       equ 02h
UNIT_SEND_DATA  equ 03h
UNIT_FORMAT     equ 05h
UNIT_RESULT     equ 06h
UNIT_SEND_MEMORY equ 0Bh
UNIT_RESULT_ERROR equ 01h

KEEP_ALIVE      equ 20h         ; skipped by the PC while it looks for a packet

SECTOR_SIZE     equ 256
TRACK_SECTORS   equ 16
UNIT_TRACKS     equ 80      ; 40 cylinders, two sides: tracks 0-79

fdd_init:
        ld a,PPI_MODE
        out (PPI_CONTROL),a
        ret

; Waits until the unit's lines masked by B equal C. Carry set on time-out.
; Keeps DE, HL.
fdd_wait:
        push de
        push hl
        ld hl,0
        ld e,128
fdd_wait_loop:
        in a,(PPI_LINES)
        and b
        cp c
        jr z,fdd_wait_done
        dec hl
        ld a,h
        or l
        jr nz,fdd_wait_loop
        ; a long wait (a format, retries on a bad sector): a byte that is no start
        ; character about every second keeps the PC's reads from timing out while
        ; it waits for the reply
        ld a,KEEP_ALIVE
        call ser_put
        dec e
        jr nz,fdd_wait_loop
        pop hl
        pop de
        scf
        ret
fdd_wait_done:
        pop hl
        pop de
        or a
        ret

; Sends the command byte A: attention, the unit ready, then the byte as data.
fdd_command:
        push bc
        push af
        ld a,ATN_ON
        out (PPI_CONTROL),a
        ld b,UNIT_RFD
        ld c,UNIT_RFD
        call fdd_wait
        ld a,ATN_OFF
        out (PPI_CONTROL),a
        jr c,fdd_put_failed
        pop af
        jr fdd_put_byte

; Sends the data byte A.
fdd_put:
        push bc
        push af
        ld b,UNIT_RFD
        ld c,UNIT_RFD
        call fdd_wait
        jr c,fdd_put_failed
        pop af
fdd_put_byte:
        out (PPI_TO_UNIT),a
        ld a,DAV_ON
        out (PPI_CONTROL),a
        ld b,UNIT_DAC
        ld c,UNIT_DAC
        call fdd_wait
        ld a,DAV_OFF
        out (PPI_CONTROL),a
        jr c,fdd_put_end
        ld c,0
        call fdd_wait
fdd_put_end:
        pop bc
        ret
fdd_put_failed:
        pop af
        pop bc
        scf
        ret

; Receives one byte from the unit into A.
fdd_get:
        push bc
        ld a,RFD_ON
        out (PPI_CONTROL),a
        ld b,UNIT_DAV
        ld c,UNIT_DAV
        call fdd_wait
        ld a,RFD_OFF
        out (PPI_CONTROL),a
        jr c,fdd_get_end
        in a,(PPI_FROM_UNIT)
        push af
        ld a,DAC_ON
        out (PPI_CONTROL),a
        ld c,0
        call fdd_wait
        ld a,DAC_OFF
        out (PPI_CONTROL),a
        pop bc                  ; the byte, in B
        ld a,b
        jr c,fdd_get_end
        or a
fdd_get_end:
        pop bc
        ret

; Receives BC bytes into HL.
fdd_get_block:
        call fdd_get
        ret c
        ld (hl),a
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,fdd_get_block
        ret

; Sends BC bytes from HL.
fdd_put_block:
        ld a,(hl)
        call fdd_put
        ret c
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,fdd_put_block
        ret

; Sends the four parameter bytes of a read or write: A = sectors, then the drive,
; the track (disk_track) and the first sector (D).
fdd_params:
        call fdd_put
        ret c
        ld a,(disk_drive)
        call fdd_put
        ret c
        ld a,(disk_track)
        call fdd_put
        ret c
        ld a,d
        jp fdd_put

; The unit's result status into A. Carry set on a failure of the line.
fdd_result:
        ld a,UNIT_RESULT
        call fdd_command
        ret c
        jp fdd_get

; Reads E sectors from sector D of disk_track into HL (E * 256 bytes).
; Carry set when the unit reported an error or did not answer. The buffer is taken
; in either case: after a failed read it holds what the unit got (the sector with
; the bad CRC among it), which is sent as read.
fdd_read:
        ld a,UNIT_READ
        call fdd_command
        ret c
        ld a,e
        call fdd_params
        ret c
        call fdd_result
        ret c
        ld (disk_status),a
        ld a,UNIT_SEND_DATA
        call fdd_command
        ret c
        ld b,e
        ld c,0                  ; E * 256 bytes
        call fdd_get_block
        ret c
        ld a,(disk_status)
        and UNIT_RESULT_ERROR
        ret z
        scf
        ret

; Formats the floppy in disk_drive with the unit's fixed layout (every track 16
; sectors of 256 bytes). Carry set on an error.
fdd_format:
        ld a,UNIT_FORMAT
        call fdd_command
        ret c
        ld a,(disk_drive)
        call fdd_put
        ret c
        call fdd_result
        ret c
        and UNIT_RESULT_ERROR
        ret z
        scf
        ret

; Copies BC bytes of the unit's memory from DE into HL.
fdd_memory:
        ld a,UNIT_SEND_MEMORY
        call fdd_command
        ret c
        ld a,d
        call fdd_put
        ret c
        ld a,e
        call fdd_put
        ret c
        ld a,b
        call fdd_put
        ret c
        ld a,c
        call fdd_put
        ret c
        jp fdd_get_block
