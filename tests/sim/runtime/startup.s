; Start-up, data-initialisation and interrupt-support names that generated
; code requires or calls. The loader itself zeroes and copies the data
; segments and starts main, so the start-up steps have nothing left to do;
; the simulator raises no interrupts, so the vector entries are bare labels.
 PUBLIC ?cstart_init_zero, ?cstart_init_copy
 PUBLIC ?cstart_init_data8_zero, ?cstart_init_data8_copy
 PUBLIC ?cstart_init_data9_zero, ?cstart_init_data9_copy
 PUBLIC ?cstart_call_ctors, ?cstart_call_low_level_init
 PUBLIC ?INIT_DATA16_Z, ?INIT_DATA16_I, ?INIT_DATA16_ID, ?INIT_DATA16_N, ?INIT_DATA16_C
 PUBLIC ?REQ_SAVE_DP0, ?REQ_SAVE_DP1, ?REQ_SAVE_BP
 PUBLIC ?INTERRUPT0, ?INTERRUPT1, ?INTERRUPT2, ?INTERRUPT3
 PUBLIC ?INTERRUPT4, ?INTERRUPT5, ?INTERRUPT6, ?INTERRUPT7
 PUBLIC ?INTERRUPT_SAVE_PTR, ?INTERRUPT_RESTORE_PTR
 PUBLIC __far_func_stub, __far_func_stub_varargs, __util_func_stub
 RSEG CODE

?cstart_init_zero:
?cstart_init_copy:
?cstart_init_data8_zero:
?cstart_init_data8_copy:
?cstart_init_data9_zero:
?cstart_init_data9_copy:
?cstart_call_ctors:
?cstart_call_low_level_init:
?INIT_DATA16_Z:
?INIT_DATA16_I:
?INIT_DATA16_ID:
?INIT_DATA16_N:
?INIT_DATA16_C:
?REQ_SAVE_DP0:
?REQ_SAVE_DP1:
?REQ_SAVE_BP:
?INTERRUPT0:
?INTERRUPT1:
?INTERRUPT2:
?INTERRUPT3:
?INTERRUPT4:
?INTERRUPT5:
?INTERRUPT6:
?INTERRUPT7:
; An interrupt handler's pointer save and restore: with no interrupts
; raised there is nothing to preserve across.
?INTERRUPT_SAVE_PTR:
?INTERRUPT_RESTORE_PTR:
 RET

; Calls through a stub: LC[0] holds the callee's word address (OFFS its code
; page, which the simulator's single page ignores). The callee is entered as
; if called from the stub's caller and returns straight to it.
__far_func_stub:
__far_func_stub_varargs:
__util_func_stub:
 PUSH LC[0]
 RET
