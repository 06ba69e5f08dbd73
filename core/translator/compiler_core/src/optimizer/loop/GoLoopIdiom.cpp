#include "optimizer/loop/GoLoopIdiom.h"

#include "console/MsConsole.h"

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute)
    : GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, firstAttribute, 0,
                            0) {}

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute, uint16_t secondAttribute)
    : GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, firstAttribute,
                            secondAttribute, 0) {}

GoLoopIdiomDescriptor::GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                                             uint16_t resultClass, uint16_t countClass,
                                             uint16_t firstAttribute, uint16_t secondAttribute,
                                             uint16_t thirdAttribute)
    : kind_(kind), routine_(routine), elementClass_(elementClass), resultClass_(resultClass),
      countClass_(countClass), firstAttribute_(firstAttribute), secondAttribute_(secondAttribute),
      thirdAttribute_(thirdAttribute) {}

// Stand-in until the loop idiom replacement exists: no target registers an
// idiom yet, so nothing can ask.
bool GoLoopIdiomDescriptor::Match(const GoLoopIdiomQuery&, GoLoopIdiomBinding&) const {
    MsConsole::Instance().ReportInternalError("GoLoopIdiomDescriptor::Match",
                                              "loop idiom matching is not available yet");
    return false;
}
