; SPDX-License-Identifier: MIT
; Tracks as the protocol carries them, on a unit that reads and writes 256-byte
; sectors by number: a standard track is 16 sectors R = 1..16, N = 1, MFM.
;
; Track reply: the sector count, 16 descriptors of 12 bytes sent as differences to
; the previous one (all zeros on a clean track), then the 16 sectors' data. A sector
; the unit reports as failed goes out with ST0 40h, ST1 20h, ST2 20h (a data CRC
; error): the unit says only that the read failed, and this is the one error the
; PC keeps the data of, which is sent as the unit delivered it.
;
; Track write: a format record, sector records, an end byte. Only the standard
; layout is written; anything else is refused before the floppy is touched.

DESCRIPTOR_SIZE equ 12
REPLY_DATA      equ 1 + TRACK_SECTORS * DESCRIPTOR_SIZE
REPLY_SIZE      equ REPLY_DATA + TRACK_SECTORS * SECTOR_SIZE
ST0_ABNORMAL    equ 40h         ; ST1 and ST2 get half of it: 20h, the CRC error bits
RECORD_FORMAT   equ 41h         ; format record, MFM
RECORD_SECTOR   equ 42h         ; sector record, MFM, no deleted mark
RECORD_HEAD     equ 7

; Track-write results (the byte replied after the data).
WRITE_DONE      equ 0
WRITE_MALFORMED equ 1           ; a payload that did not arrive whole or does not parse
WRITE_REFUSED   equ 2           ; a layout this client cannot write
WRITE_FAILED    equ 3           ; the unit reported an error

; Builds the reply for disk_track in TRACK_BUFFER: HL = its start, BC = its size.
track_reply:
        ld hl,TRACK_BUFFER
        ld a,(disk_track)
        cp UNIT_TRACKS
        jr c,track_reply_read
        ld (hl),0               ; beyond the unit's tracks: unformatted
        ld bc,1
        ret
track_reply_read:
        ld (hl),TRACK_SECTORS
        inc hl
        ld b,TRACK_SECTORS * DESCRIPTOR_SIZE
track_reply_clear:
        ld (hl),0
        inc hl
        djnz track_reply_clear
        ld hl,sector_errors
        ld b,TRACK_SECTORS
track_reply_clear_errors:
        ld (hl),0
        inc hl
        djnz track_reply_clear_errors
        ; the whole track in one read, else sector by sector to find the bad ones
        ld hl,TRACK_BUFFER + REPLY_DATA
        ld d,1
        ld e,TRACK_SECTORS
        call fdd_read
        jr nc,track_reply_done
        ld hl,TRACK_BUFFER + REPLY_DATA
        ld d,1
track_reply_sector:
        push hl
        push de
        ld e,1
        call fdd_read
        pop de
        pop hl
        jr nc,track_reply_sector_ok
        push hl
        ld hl,sector_errors - 1
        ld a,l
        add a,d
        ld l,a
        ld a,h
        adc a,0
        ld h,a
        ld (hl),1
        pop hl
track_reply_sector_ok:
        inc h                   ; the next 256 bytes
        inc d
        ld a,d
        cp TRACK_SECTORS + 1
        jr nz,track_reply_sector
        call track_reply_statuses
track_reply_done:
        ld hl,TRACK_BUFFER
        ld bc,REPLY_SIZE
        ret

; Writes the status differences of the failed sectors into the descriptors.
track_reply_statuses:
        ld hl,TRACK_BUFFER + 1 + 9
        ld de,sector_errors
        ld bc,0                 ; C: previous ST0, B: previous ST1 (= ST2)
        ld a,TRACK_SECTORS
track_reply_status:
        push af
        ld a,(de)
        or a
        jr z,track_reply_status_clean
        ld a,ST0_ABNORMAL
track_reply_status_clean:
        push af
        sub c
        ld (hl),a
        pop af
        ld c,a
        srl a
        push af
        sub b
        inc hl
        ld (hl),a
        inc hl
        ld (hl),a
        pop af
        ld b,a
        push de
        ld de,DESCRIPTOR_SIZE - 2
        add hl,de
        pop de
        inc de
        pop af
        dec a
        jr nz,track_reply_status
        ret

; Writes write_track from the payload at HL (BC bytes). Returns the result in A.
track_write:
        ld (write_payload),hl
        add hl,bc
        ld (write_end),hl
        ; the format record
        ld hl,(write_payload)
        ld bc,5
        call write_room
        ret c
        ld a,(hl)
        and 3
        cp 1
        ld a,WRITE_MALFORMED
        ret nz
        inc hl
        inc hl
        ld a,(hl)               ; number of IDs
        or a
        jp z,track_write_unformatted
        ; a record announcing more IDs than follow: the PC's record for an
        ; unformatted track
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        ld bc,5
        add hl,bc
        ld b,h
        ld c,l
        ld hl,(write_payload)
        call write_room
        jp c,track_write_unformatted
        ld a,(write_track)
        cp UNIT_TRACKS
        ld a,WRITE_REFUSED
        ret nc
        ld hl,(write_payload)
        ld a,(hl)
        cp RECORD_FORMAT
        ld a,WRITE_REFUSED
        ret nz
        inc hl
        ld a,(hl)
        cp 1                    ; N = 1: 256-byte slots
        ld a,WRITE_REFUSED
        ret nz
        inc hl
        ld a,(hl)
        cp TRACK_SECTORS
        ld a,WRITE_REFUSED
        ret nz
        inc hl
        inc hl
        inc hl
        ld bc,TRACK_SECTORS * 4
        call write_room
        ret c
        ld d,1                  ; R
track_write_id:
        call write_check_id
        ld a,WRITE_REFUSED
        ret nz
        inc d
        ld a,d
        cp TRACK_SECTORS + 1
        jr nz,track_write_id
        ld (write_records),hl
        ; every sector record checked before anything is written
track_write_check:
        ld bc,1
        call write_room
        ret c
        ld a,(hl)
        or a
        jr z,track_write_checked
        cp RECORD_SECTOR
        ld a,WRITE_REFUSED
        ret nz
        ld bc,RECORD_HEAD + SECTOR_SIZE
        call write_room
        ret c
        inc hl
        ld a,(hl)
        ld d,a
        inc hl
        inc hl
        ld a,(hl)               ; R
        dec hl
        dec hl
        ld d,a
        or a
        ld a,WRITE_REFUSED
        ret z
        ld a,d
        cp TRACK_SECTORS + 1
        ld a,WRITE_REFUSED
        ret nc
        call write_check_id
        ld a,WRITE_REFUSED
        ret nz
        ld a,(hl)               ; the length must be 256
        inc hl
        or a
        ld a,WRITE_REFUSED
        ret nz
        ld a,(hl)
        inc hl
        cp 1
        ld a,WRITE_REFUSED
        ret nz
        inc h                   ; past the data
        jr track_write_check
track_write_checked:
        ; track 0 of a floppy formats it whole first
        ld a,(write_track)
        or a
        jr nz,track_write_sectors
        ld a,(floppy_formatted)
        or a
        jr nz,track_write_sectors
        call fdd_format
        ld a,WRITE_FAILED
        ret c
        ld a,1
        ld (floppy_formatted),a
track_write_sectors:
        ld a,(write_track)
        ld (disk_track),a
        ld hl,(write_records)
; The records that follow one another with R one higher each go to the unit in one
; write command (its buffer takes a whole track).
track_write_run:
        ld a,(hl)
        or a
        jr z,track_write_done
        push hl
        inc hl
        inc hl
        inc hl
        ld d,(hl)               ; the run's first R
        pop hl
        push hl
        ld e,0                  ; sectors in the run
        ld c,d                  ; the R that continues it
track_write_count:
        ld a,(hl)
        or a
        jr z,track_write_counted
        push hl
        inc hl
        inc hl
        inc hl
        ld a,(hl)
        pop hl
        cp c
        jr nz,track_write_counted
        inc e
        inc c
        push de
        ld de,RECORD_HEAD + SECTOR_SIZE
        add hl,de
        pop de
        jr track_write_count
track_write_counted:
        ld (write_next),hl
        pop hl
        ld a,UNIT_WRITE
        call fdd_command
        jr c,track_write_failed
        ld a,e
        call fdd_params
        jr c,track_write_failed
track_write_data:
        push de
        ld de,RECORD_HEAD
        add hl,de
        pop de
        ld bc,SECTOR_SIZE
        call fdd_put_block      ; HL moves on to the next record
        jr c,track_write_failed
        dec e
        jr nz,track_write_data
        call fdd_result
        jr c,track_write_failed
        and UNIT_RESULT_ERROR
        jr nz,track_write_failed
        ld hl,(write_next)
        jr track_write_run
track_write_failed:
        ld a,WRITE_FAILED
        ret
track_write_done:
        ld a,WRITE_DONE
        ret

; A format record without its IDs: an unformatted track. Beyond the unit's tracks
; that is what the floppy has; within them the fixed layout cannot leave a track
; blank.
track_write_unformatted:
        ld a,(write_track)
        cp UNIT_TRACKS
        ld a,WRITE_DONE
        ret nc
        ld a,WRITE_REFUSED
        ret

; Carry set (and A = WRITE_MALFORMED) when fewer than BC bytes are left at HL.
write_room:
        push hl
        add hl,bc
        push de
        ld de,(write_end)
        ex de,hl
        or a
        sbc hl,de               ; end - (HL + BC)
        pop de
        pop hl
        ld a,WRITE_MALFORMED
        ret

; Checks the ID C, H, R, N at HL against write_track and R = D, N = 1; moves HL
; past it. Z set when it matches.
write_check_id:
        ld a,(write_track)
        srl a
        cp (hl)
        inc hl
        jr nz,write_check_id_skip3
        ld a,(write_track)
        and 1
        cp (hl)
        inc hl
        jr nz,write_check_id_skip2
        ld a,d
        cp (hl)
        inc hl
        jr nz,write_check_id_skip1
        ld a,1
        cp (hl)
        inc hl
        ret
write_check_id_skip3:
        inc hl
write_check_id_skip2:
        inc hl
write_check_id_skip1:
        inc hl
        ret
