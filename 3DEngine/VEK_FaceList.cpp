#include "VEK_FaceList.h"

FaceList::~FaceList()
{
    if (list_) glDeleteLists(list_, 1);
}

bool FaceList::startRecording()
{
    // GL records one list at a time: while another is being recorded the pass is sent as
    // it is (into that list).
    GLint recording = 0;
    glGetIntegerv(GL_LIST_INDEX, &recording);
    if (recording != 0) return false;
    if (!list_) list_ = glGenLists(1);
    if (!list_) return false;
    glNewList(list_, GL_COMPILE);
    return true;
}
