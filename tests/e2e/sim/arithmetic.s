; Pieces of one program, each started by --set=IP= and ending with a jump to
; the end of the words.
; RUN: %asmdrive words %s | %words > %t
; RUN: %maxqsim --set=A[0]=8000h --set=A[1]=8000h --words %t | FileCheck %s --check-prefix=ADD
; RUN: %maxqsim --set=IP=3 --set=A[0]=5 --set=A[1]=7 --set=C=1 --words %t | FileCheck %s --check-prefix=SUBB
; RUN: %maxqsim --set=IP=6 --set=A[0]=1 --set=C=1 --words %t | FileCheck %s --check-prefix=RRC
; RUN: %maxqsim --set=IP=9 --set=A[0]=1000h --words %t | FileCheck %s --check-prefix=SLA4
; RUN: %maxqsim --set=IP=12 --set=A[0]=5 --set=A[1]=7 --words %t | FileCheck %s --check-prefix=CMP
; RUN: %maxqsim --cmp-sets-c --set=IP=12 --set=A[0]=5 --set=A[1]=7 --words %t | FileCheck %s --check-prefix=CMPC
; RUN: %maxqsim --set=IP=15 --set=APC=2 --set=AP=0Bh --words %t | FileCheck %s --check-prefix=APC
; RUN: %maxqsim --core=MAXQ68 --set=IP=15 --set=APC=42h --set=AP=8 --words %t | FileCheck %s --check-prefix=APC68
 ADD A[1]
 LJUMP done
; ADD: end at 0011 after 3 steps
; ADD-NEXT: A[0]=0000 A[1]=8000
; ADD: AP=00 APC=00 PSF=86 C=1 E=0 OV=1 Z=1 S=0
 SUBB A[1]
 LJUMP done
; SUBB: A[0]=FFFD A[1]=0007
; SUBB: C=1 E=0 OV=0 Z=0 S=1
 RRC
 LJUMP done
; RRC: A[0]=8000
; RRC: C=1
 SLA4
 LJUMP done
; SLA4: A[0]=0000
; SLA4: C=1
 CMP A[1]
 LJUMP done
; CMP: C=0 E=0
; CMPC: C=1 E=0
 ADD #1
 MOVE A[0], AP
; APC: A[0]=0008
; APC: A[11]=0001
; APC: AP=08 APC=02
; APC68: A[0]=000B
; APC68: A[8]=0001
; APC68: AP=0B APC=42
done:
