; A DOS tool for the tests: writes the command tail it got (from PSP:81h, the blank before the
; first word included) to TED.LOG in the current directory, and ends.
bits 16
        org     100h
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, log_name
        int     21h
        jc      .end
        mov     bx, ax
        mov     cl, [80h]
        xor     ch, ch
        mov     dx, 81h
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C00h
        int     21h
log_name        db      'TED.LOG', 0
