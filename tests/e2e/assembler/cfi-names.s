; RUN: %asmdrive words %s > %t
; RUN: FileCheck %s < %t
; Names blocks of call frame information: declarations and their errors.
; Each error is reported where its directive or list entry stands.
 CFI NAMES n1
 CFI RESOURCE R1:16, R2:16, SP:16, ?SP1:1, SPX:17, sp:8
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined sp as a resource
 CFI RESOURCE R3:0, R4:, 5
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected a size larger than zero
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected an integer larger than zero
; CHECK: [[@LINE-3]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected 'name : bitsize'
 CFI VIRTUALRESOURCE ?RET:16
 CFI STACKFRAME CFA SP DATA, R1 SP DATA, CFA2 SP UNTYPED
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined R1 as a resource
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected a segment
 CFI STACKFRAME cfa2 SP DATA
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined cfa2 as a CFA
 CFI BASEADDRESS BA1 CODE, cfa BA, BA2 NOSUCHKIND
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined cfa as a cfa
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected a segment
 CFI RESOURCE CFA:16
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined CFA as a cfa
 CFI STATICOVERLAYFRAME OV1 NOSEG
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected a segment
 CFI FRAMECELL FC1 NOCFA(-2):16, FC2 CFA(-2):0, FC3 CFA(+2):16
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: The cfa NOCFA is not defined
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As070]: CFI Error: Expected a size larger than zero
; CHECK: [[@LINE-3]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined FC3 as a resource
 CFI RESOURCEPARTS SPX SP, ?SP1
 CFI RESOURCEPARTS SPX SP, ?SP1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: The resource SPX already has a resourceparts definition
 CFI RESOURCEPARTS R1 SP, ?SP1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: The size of the sum of the resource parts doesn't match the parted resource size
 CFI RESOURCEPARTS R2 SP
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Must have two or more resource parts
 CFI RESOURCEPARTS R2 SP, NOPART, NOPART2
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: The resource NOPART is not defined
; CHECK-NOT: NOPART2
 CFI RESOURCEPARTS NORES SP, ?SP1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: The resource NORES is not defined
 CFI STACKFRAME CFAX RX DATA, CFAY RY DATA
 CFI ENDNAMES N1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Wrong name used to close this name block
 CFI ENDNAMES n1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: StackFrame(s) not declared as a resource: RX, RY
 CFI RESOURCE RX:16, RY:16
 CFI ENDNAMES n1
 CFI ENDNAMES n1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: No open names block
; A names directive outside every block is passed over without a message.
 CFI RESOURCE LOOSE:16
 CFI NAMES n1
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: A name block with this name exist already
 CFI NAMES x1 EXTENDS nosuch
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Trying to extend a name block that hasn't been defined
; An extension declares base addresses and frame cells only.
 CFI NAMES x1 EXTENDS n1
 CFI STACKFRAME CFA3 SP DATA
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined CFA3 as a CFA
 CFI BASEADDRESS BA1 CODE, BA3 CODE
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined BA1 as a cfa
 CFI FRAMECELL FC1 CFA(-2):16, R1 CFA(-4):16, FC1 CFA(-6):16
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined R1 as a resource
; CHECK: [[@LINE-2]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined FC1 as a resource
 CFI RESOURCE R9:16
; CHECK: [[@LINE-1]]:{{[0-9]+}}: Error[As070]: CFI Error: Already defined R9 as a resource
 CFI ENDNAMES x1
; CHECK-NOT: Error
