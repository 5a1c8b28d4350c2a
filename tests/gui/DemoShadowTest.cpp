// The framework's frame rendering in a real window: lit scene, stencil
// shadow volumes and the darkened pass.

#include "../app/DemoTestApp.h"
#include "GlTestSupport.h"
#include "foundation/kxQuaternion.h"

using namespace gltest;

namespace
{
::testing::Environment* const sWindow = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A static ground slab whose top is y = 0.
void addGround(DemoTestApp& app)
{
	app.addBox(0, kxVector3(20, 1, 20), kxTransform(kxQuaternion::getIdentity(), kxVector3(0, -1, 0)));
}

// A box hanging above the middle of a ground slab whose top is y = 0, seen
// from above at 60 degrees.
class ShadowTest : public ::testing::Test
{
protected:
	DemoTestApp app;

	void SetUp() override
	{
		app.m_hasWindow = true;
		app.setCameraDistance(16);
		app.setElevation(60);
		// The frame sets its lights under the camera of the frame before, so
		// the camera is in place before the first frame.
		app.reshape(kWindowWidth, kWindowHeight);
		addGround(app);
		// No profile text: its figures change from frame to frame, and in a
		// small window its lines wrap over most of the view.
		app.keyboardCallback('h', 0, 0);
	}

	void render()
	{
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		drawBalanced([&] { app.renderme(); });
	}
};
}  // namespace

TEST_F(ShadowTest, BodyOverTheGroundDarkensTheGroundAlongTheLight)
{
	// The light travels along (1, -2, 1): the shadow of a body 4 above the
	// ground falls 2 further along x and 2 along z. The box is turned 45
	// degrees about y, so a volume extruded without turning the light into
	// the box's frame would fall at (2.8, 0, 0) instead.
	app.addBox(0, kxVector3(1, 1, 1), kxTransform(kxQuaternion(kxVector3(0, 1, 0), KX_PI / 4), kxVector3(0, 4, 0)));
	const kxVector3 inShadow(2, 0, 2);
	const kxVector3 litPoints[] = {kxVector3(-2, 0, -2), kxVector3(2.8f, 0, -0.5f), kxVector3(-3, 0, 3)};

	render();
	const Rgb shadowPointLit = readPixelAt(inShadow);
	std::vector<Rgb> referenceLit;
	for (const kxVector3& p : litPoints)
		referenceLit.push_back(readPixelAt(p));

	app.keyboardCallback('g', 0, 0);  // shadows on
	render();
	const Rgb shadowed = readPixelAt(inShadow);
	EXPECT_LT(shadowed.brightness(), shadowPointLit.brightness() / 2)
		<< "lit " << shadowPointLit << ", with shadows " << shadowed;
	for (size_t i = 0; i < referenceLit.size(); ++i)
		EXPECT_EQ(readPixelAt(litPoints[i]), referenceLit[i]) << "darkened outside the shadow, point " << i;
}

TEST_F(ShadowTest, GroundAloneCastsNoShadowOnItself)
{
	render();
	const std::vector<unsigned char> plain = readFrame();
	app.keyboardCallback('g', 0, 0);
	render();
	EXPECT_TRUE(readFrame() == plain);
}

TEST(DemoFrame, UnknownOrCollapsedWindowSizeRaisesNoGlError)
{
	// The first frame is drawn before the first reshape (size 0 x 0), and a
	// collapsed window has one dimension 0: the frame, overlay included,
	// must not hand OpenGL an empty projection.
	const int sizes[][2] = {{0, 0}, {kWindowWidth, 0}, {0, kWindowHeight}};
	for (const auto& size : sizes)
	{
		SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
		DemoTestApp app;
		app.m_hasWindow = true;
		app.reshape(size[0], size[1]);
		addGround(app);
		for (bool shadows : {false, true})
		{
			if (shadows)
				app.keyboardCallback('g', 0, 0);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
			drawBalanced([&] { app.renderme(); });
		}
	}
	glViewport(0, 0, kWindowWidth, kWindowHeight);
}
