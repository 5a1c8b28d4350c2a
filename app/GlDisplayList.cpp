/*
 * Creates the list name once, records under that same name whenever the key changes, and replays
 * it by name.
 */
#include "app/GlDisplayList.h"

#include <GL/gl.h>

GlDisplayList::~GlDisplayList()
{
	if (m_list)
		glDeleteLists(m_list, 1);
}

void GlDisplayList::beginRecording()
{
	if (m_list == 0)
		m_list = glGenLists(1);
	glNewList(m_list, GL_COMPILE);
}

void GlDisplayList::endRecording(unsigned int key)
{
	glEndList();
	m_key = key;
}

void GlDisplayList::call() const { glCallList(m_list); }
