; CS, the sample package's script compiler, as a DOS program: checks that the source named on
; its command line exists and writes NAME.SLC beside it (a copy of the source stands for the
; compiled script). It ends with errorlevel 0 when it wrote the file, 1 when it could not read
; or write, and 2 without a name.
;
;   nasm -f bin cs.asm -o CS.EXE          an MZ executable
;   nasm -f bin -DCOM cs.asm -o CS.COM    the same program as a .COM image

bits 16

%ifdef COM
        org     100h
%else
; The MZ header: 32 bytes, no relocations, the stack at the top of the 4 KiB the program takes.
section header start=0
        db      'MZ'
        dw      file_size % 512             ; bytes on the last 512-byte page
        dw      (file_size + 511) / 512     ; pages
        dw      0                           ; relocations
        dw      2                           ; header paragraphs
        dw      100h                        ; paragraphs needed beyond the image
        dw      0FFFFh                      ; paragraphs wanted at most
        dw      0                           ; SS, from the start of the image
        dw      stack_top                   ; SP
        dw      0                           ; checksum
        dw      0                           ; IP
        dw      0                           ; CS, from the start of the image
        dw      1Ch                         ; where relocations would be
        dw      0                           ; overlay
        times   32 - ($ - $$) db 0
section code follows=header vstart=0
%endif

buffer_size     equ     512
tail            equ     0A00h               ; the command tail, copied here
source_name     equ     0A80h
target_name     equ     0B00h
buffer          equ     0C00h
stack_top       equ     0FFEh

start:
        ; At the start DS and ES hold the PSP: the command tail is read from there first.
        mov     cl, [80h]
        xor     ch, ch
        mov     si, 81h
        push    cs
        pop     es
        mov     di, tail
        cld
        rep     movsb
        xor     al, al
        stosb
        push    cs
        pop     ds

        ; The first word of the tail is the source's name.
        mov     si, tail
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        cmp     al, ' '
        jb      usage
        mov     di, source_name
.copy:  stosb
        lodsb
        cmp     al, ' '
        ja      .copy
        xor     al, al
        stosb

        ; The target: the source's name up to its last dot, then ".SLC".
        mov     si, source_name
        mov     di, target_name
        xor     bx, bx
.name:  lodsb
        or      al, al
        jz      .ext
        cmp     al, '.'
        jne     .keep
        mov     bx, di
.keep:  stosb
        jmp     .name
.ext:   or      bx, bx
        jz      .append
        mov     di, bx
.append:
        mov     si, slc
        mov     cx, slc_length
        rep     movsb

        mov     dx, compiling
        call    print
        mov     dx, source_name
        call    print
        mov     dx, line_end
        call    print

        mov     ax, 3D00h                   ; open the source for reading
        mov     dx, source_name
        int     21h
        jc      cannot_open
        mov     [source_handle], ax
        mov     ah, 3Ch                     ; create the target
        xor     cx, cx
        mov     dx, target_name
        int     21h
        jc      cannot_write
        mov     [target_handle], ax

.more:  mov     ah, 3Fh
        mov     bx, [source_handle]
        mov     cx, buffer_size
        mov     dx, buffer
        int     21h
        jc      cannot_open
        or      ax, ax
        jz      .done
        mov     cx, ax
        mov     ah, 40h
        mov     bx, [target_handle]
        mov     dx, buffer
        int     21h
        jc      cannot_write
        cmp     ax, cx
        jne     cannot_write
        jmp     .more
.done:  mov     ah, 3Eh
        mov     bx, [target_handle]
        int     21h
        jc      cannot_write
        mov     ah, 3Eh
        mov     bx, [source_handle]
        int     21h

        mov     dx, wrote
        call    print
        mov     dx, target_name
        call    print
        mov     dx, line_end
        call    print
        mov     ax, 4C00h
        int     21h

usage:  mov     dx, usage_text
        call    print
        mov     ax, 4C02h
        int     21h

cannot_open:
        mov     dx, cannot_open_text
        call    print
        mov     dx, source_name
        jmp     failed
cannot_write:
        mov     dx, cannot_write_text
        call    print
        mov     dx, target_name
failed: call    print
        mov     dx, line_end
        call    print
        mov     ax, 4C01h
        int     21h

; Writes the zero-ended text at DS:DX to standard output (handle 1), so that a redirection
; keeps it.
print:  push    ax
        push    bx
        push    cx
        push    di
        mov     di, dx
        xor     cx, cx
.count: cmp     byte [di], 0
        je      .write
        inc     di
        inc     cx
        jmp     .count
.write: mov     ah, 40h
        mov     bx, 1
        int     21h
        pop     di
        pop     cx
        pop     bx
        pop     ax
        ret

compiling               db      'CS: compiling ', 0
wrote                   db      'CS: wrote ', 0
usage_text              db      'usage: CS NAME.SLT', 13, 10, 0
cannot_open_text        db      'CS: cannot open ', 0
cannot_write_text       db      'CS: cannot write ', 0
line_end                db      13, 10, 0
slc                     db      '.SLC', 0
slc_length              equ     $ - slc
source_handle           dw      0
target_handle           dw      0

%ifndef COM
file_size               equ     32 + ($ - $$)
%endif
%if ($ - $$) >= tail - 100h
%error "the program has grown into its buffers"
%endif
