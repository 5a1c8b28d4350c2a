/*
 * Sends each triangle it is handed straight to OpenGL in its own glBegin/glEnd pair, as coloured
 * edges or as a two-sided solid.
 */
#include "app/GlDrawcallback.h"

#include <GL/gl.h>

namespace
{
void glVertexDouble(const kxVector3& v) { glVertex3d(v.x(), v.y(), v.z()); }
}  // namespace

void GlDrawcallback::processTriangle(kxVector3* triangle, int, int)
{
	if (m_wireframe)
	{
		glBegin(GL_LINES);
		glColor3f(1, 0, 0);
		glVertexDouble(triangle[0]);
		glVertexDouble(triangle[1]);
		glColor3f(0, 1, 0);
		glVertexDouble(triangle[2]);
		glVertexDouble(triangle[1]);
		glColor3f(0, 0, 1);
		glVertexDouble(triangle[2]);
		glVertexDouble(triangle[0]);
		glEnd();
	}
	else
	{
		glBegin(GL_TRIANGLES);
		glVertexDouble(triangle[0]);
		glVertexDouble(triangle[1]);
		glVertexDouble(triangle[2]);
		// The same corners in reverse order, so culling drops one copy and keeps the other.
		glVertexDouble(triangle[2]);
		glVertexDouble(triangle[1]);
		glVertexDouble(triangle[0]);
		glEnd();
	}
}
