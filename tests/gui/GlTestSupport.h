#ifndef GL_TEST_SUPPORT_H
#define GL_TEST_SUPPORT_H

// Shared pieces of the tests that draw through the real OpenGL path: one
// GLUT window (double-buffered RGBA with depth and stencil) opened once per
// test executable, pixel read-back from its back buffer, and feedback-mode
// capture of the primitives a draw call sends. The window needs an X
// display: the tests run under a private virtual one (run_with_xvfb.sh).

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "foundation/kxVector3.h"

namespace gltest
{
const int kWindowWidth = 320;
const int kWindowHeight = 240;

// Opens the window before the first test.
class WindowEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		const char* display = getenv("DISPLAY");
		ASSERT_TRUE(display && display[0]) << "no X display: run the tests through run_with_xvfb.sh";
		int argc = 1;
		char name[] = "gltest";
		char* argv[] = {name, nullptr};
		glutInit(&argc, argv);
		glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_STENCIL);
		glutInitWindowPosition(0, 0);
		glutInitWindowSize(kWindowWidth, kWindowHeight);
		glutCreateWindow("gltest");
		ASSERT_GT(glutGet(GLUT_WINDOW_STENCIL_SIZE), 0);
		glViewport(0, 0, kWindowWidth, kWindowHeight);
	}
};

// A colour read back from the frame, 0..255 per channel.
struct Rgb
{
	int r, g, b;
	bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
	int brightness() const { return r + g + b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
	return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// RGB rows of the w x h rectangle of the back buffer at (x, y), from the bottom.
inline void readBack(int x, int y, int w, int h, unsigned char* rgb)
{
	glFinish();
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

// Pixel (x, y) of the back buffer, y counted from the bottom row.
inline Rgb readPixel(int x, int y)
{
	unsigned char p[3] = {0, 0, 0};
	readBack(x, y, 1, 1, p);
	return Rgb{p[0], p[1], p[2]};
}

// The whole back buffer, RGB rows from the bottom.
inline std::vector<unsigned char> readFrame()
{
	std::vector<unsigned char> frame(size_t(kWindowWidth * kWindowHeight * 3));
	readBack(0, 0, kWindowWidth, kWindowHeight, frame.data());
	return frame;
}

// The current model-view, projection and viewport, for GLU's projections.
struct ViewTransform
{
	GLdouble model[16], proj[16];
	GLint viewport[4];

	ViewTransform()
	{
		glGetDoublev(GL_MODELVIEW_MATRIX, model);
		glGetDoublev(GL_PROJECTION_MATRIX, proj);
		glGetIntegerv(GL_VIEWPORT, viewport);
	}
};

// Window position (pixels, y from the bottom) of a world point under the
// current matrices.
inline kxVector3 project(const kxVector3& p)
{
	const ViewTransform view;
	GLdouble x, y, z;
	gluProject(p.x(), p.y(), p.z(), view.model, view.proj, view.viewport, &x, &y, &z);
	return kxVector3(kxScalar(x), kxScalar(y), kxScalar(z));
}

inline Rgb readPixelAt(const kxVector3& worldPoint)
{
	const kxVector3 w = project(worldPoint);
	return readPixel(int(w.x()), int(w.y()));
}

// One primitive captured in feedback mode: window coordinates (x, y, depth)
// and the RGBA colour after lighting of each vertex.
struct FeedbackPrimitive
{
	GLenum kind;  // GL_POLYGON_TOKEN or GL_LINE_TOKEN (line resets included)
	std::vector<kxVector3> window;
	std::vector<kxVector3> color;
};

// Runs draw in feedback mode and returns its polygons and lines.
inline std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw)
{
	const int kFloatsPerVertex = 7;  // GL_3D_COLOR in RGBA mode: x, y, z, r, g, b, a
	static std::vector<GLfloat> buffer(1 << 20);
	glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
	glRenderMode(GL_FEEDBACK);
	draw();
	const GLint used = glRenderMode(GL_RENDER);
	EXPECT_GE(used, 0) << "feedback buffer overflow";

	std::vector<FeedbackPrimitive> out;
	auto readVertices = [&](GLint& at, int n, FeedbackPrimitive* prim)
	{
		for (int v = 0; v < n; ++v, at += kFloatsPerVertex)
			if (prim)
			{
				prim->window.push_back(kxVector3(buffer[at], buffer[at + 1], buffer[at + 2]));
				prim->color.push_back(kxVector3(buffer[at + 3], buffer[at + 4], buffer[at + 5]));
			}
	};
	for (GLint at = 0; at < used;)
	{
		const GLenum token = GLenum(buffer[at++]);
		switch (token)
		{
			case GL_POLYGON_TOKEN:
			{
				FeedbackPrimitive prim{GL_POLYGON_TOKEN, {}, {}};
				const int n = int(buffer[at++]);
				readVertices(at, n, &prim);
				out.push_back(prim);
				break;
			}
			case GL_LINE_TOKEN:
			case GL_LINE_RESET_TOKEN:
			{
				FeedbackPrimitive prim{GL_LINE_TOKEN, {}, {}};
				readVertices(at, 2, &prim);
				out.push_back(prim);
				break;
			}
			case GL_POINT_TOKEN:
			case GL_BITMAP_TOKEN:
			case GL_DRAW_PIXEL_TOKEN:
			case GL_COPY_PIXEL_TOKEN:
				readVertices(at, 1, nullptr);
				break;
			case GL_PASS_THROUGH_TOKEN:
				++at;
				break;
			default:
				ADD_FAILURE() << "unknown feedback token " << token;
				return out;
		}
	}
	return out;
}

inline int countKind(const std::vector<FeedbackPrimitive>& prims, GLenum kind)
{
	int n = 0;
	for (const FeedbackPrimitive& p : prims)
		n += p.kind == kind;
	return n;
}

inline int stackDepth(GLenum which)
{
	GLint depth = 0;
	glGetIntegerv(which, &depth);
	return depth;
}

// Runs draw and checks that it leaves the model-view, projection and
// texture stacks as deep as it found them and raises no GL error.
inline void drawBalanced(const std::function<void()>& draw)
{
	const int modelview = stackDepth(GL_MODELVIEW_STACK_DEPTH);
	const int projection = stackDepth(GL_PROJECTION_STACK_DEPTH);
	const int texture = stackDepth(GL_TEXTURE_STACK_DEPTH);
	draw();
	EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), modelview);
	EXPECT_EQ(stackDepth(GL_PROJECTION_STACK_DEPTH), projection);
	EXPECT_EQ(stackDepth(GL_TEXTURE_STACK_DEPTH), texture);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
}  // namespace gltest

#endif
