; SPDX-License-Identifier: MIT
; The RS-232C port: the 8251 at 20h (data) and 21h (command/status), polled.
; The bit rate is left as BASIC set it for the upload (port 6Fh or the jumper):
; the client cannot change it, and says so in its hello reply.

SIO_DATA        equ 20h
SIO_CTRL        equ 21h
SYS_CTRL        equ 30h         ; bits 5-4 = 10: the 8251 talks to the RS-232C connector
SYS_CTRL_RS232C equ 21h         ; RS-232C, 80 columns, cassette motor off
SIO_TXRDY       equ 01h
SIO_RXRDY       equ 02h
SIO_ERRORS      equ 38h         ; parity, overrun, framing
SIO_MODE        equ 4Eh         ; asynchronous, x16 clock, 8 data bits, no parity, 1 stop bit
SIO_COMMAND     equ 37h         ; transmit and receive on, DTR and RTS on, errors reset

; Puts the 8251 into a known state: three dummy writes reach the command register
; whatever it expected, the internal reset, then the mode and the command word.
ser_init:
        ld a,SYS_CTRL_RS232C
        out (SYS_CTRL),a
        xor a
        out (SIO_CTRL),a
        call ser_pause
        out (SIO_CTRL),a
        call ser_pause
        out (SIO_CTRL),a
        call ser_pause
        ld a,40h
        out (SIO_CTRL),a
        call ser_pause
        ld a,SIO_MODE
        out (SIO_CTRL),a
        call ser_pause
        ld a,SIO_COMMAND
        out (SIO_CTRL),a
        ret

; The 8251 needs a moment between two writes to its control port.
ser_pause:
        push bc
        ld b,16
ser_pause_loop:
        djnz ser_pause_loop
        pop bc
        ret

; Sends A; waits while the transmitter is busy. Keeps every register.
ser_put:
        push af
ser_put_wait:
        in a,(SIO_CTRL)
        and SIO_TXRDY
        jr z,ser_put_wait
        pop af
        out (SIO_DATA),a
        ret

; Waits for a byte and returns it in A. A byte that came with a parity, overrun or
; framing error is returned as 00h, which is no packet character: the packet it
; belonged to is dropped, and the PC sends its command again.
ser_get:
        in a,(SIO_CTRL)
        and SIO_RXRDY
        jr z,ser_get
        in a,(SIO_CTRL)
        and SIO_ERRORS
        jr nz,ser_get_error
        in a,(SIO_DATA)
        ret
ser_get_error:
        in a,(SIO_DATA)
        ld a,SIO_COMMAND
        out (SIO_CTRL),a
        xor a
        ret
