; Pointer registers hold byte addresses seen through the mode bits of DPC.
; RUN: %asmdrive words %s | %words > %t
; RUN: %maxqsim --words %t | FileCheck %s
; RUN: %maxqsim --set=IP=7 --words %t | FileCheck %s --check-prefix=WORD
; RUN: %maxqsim --core=MAXQ68 --set=IP=7 --words %t | FileCheck %s --check-prefix=WORD68
 MOVE DPC, #5Dh
 MOVE A[0], DPC
 MOVE DP[0], #0123h
 MOVE DPC, #59h
 LJUMP done
; CHECK: A[0]=005D
; CHECK: DPC=59 DP[0]=0246 DP[1]=0000 BP=0000 OFFS=00
 MOVE DP[1], #10h
 MOVE @--DP[1], #0ABh
 MOVE @--DP[1], #0CDh
 MOVE A[1], @DP[1]++
 MOVE A[2], @DP[1]++
done:
; On MAXQ20 the reset value of DPC gives DP[1] word mode, as MAXQ68 always has.
; WORD: A[0]=0000 A[1]=00CD A[2]=00AB
; WORD: DPC=1F DP[0]=0000 DP[1]=0010
; WORD68: A[0]=0000 A[1]=00CD A[2]=00AB
; WORD68: SP=0000
; WORD68: DPC=1B DP[0]=0000 DP[1]=0010 BP=0000 OFFS=00 CP=0000
