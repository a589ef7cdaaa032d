; A DOS program for the tests that never ends by itself in a windowless run: it prints a line
; and waits for a key, which nothing sends it there.
bits 16
        org     100h
        mov     dx, waiting
        mov     ah, 9
        int     21h
        xor     ah, ah
        int     16h
        mov     ax, 4C00h
        int     21h
waiting         db      'CS: waiting for a key', 13, 10, '$'
