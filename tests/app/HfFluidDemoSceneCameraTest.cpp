// The camera each fluid scene is shown from, as the demo sets it when the
// scene keys select the scene: no window is opened, the camera is computed
// only.

#include <gtest/gtest.h>

#include <cmath>

#include "fluid/demo/HfFluidDemo.h"
#include "fluid/scenes/kxHfFluidScenes.h"

namespace
{
class KeyedDemo : public HfFluidDemo
{
public:
	void press(unsigned char key) { keyboardCallback(key, 0, 0); }
};

struct SceneCamera
{
	kxScalar azimuth, elevation, distance;  // degrees, degrees, metres
};
// Scene by scene, the view each one is meant to be seen from.
const SceneCamera kSceneCameras[kHfFluidNumScenes] = {
	{0, 10, 20},   {55, 45, 29},  {245, 35, 43}, {270, 35, 26}, {55, 10, 77},  {55, 10, 77},
	{180, 35, 77}, {205, 45, 32}, {255, 35, 62}, {305, 20, 70}, {305, 20, 70}, {0, 0, 0},
};

const kxScalar kDegrees = kxScalar(3.14159265358979) / 180;
}  // namespace

TEST(HfFluidDemoSceneCamera, EachSceneKeyShowsTheSceneFromItsOwnCamera)
{
	current_demo = 0;
	KeyedDemo* demo = new KeyedDemo;
	demo->initPhysics();
	testing::internal::CaptureStdout();  // every scene change prints its number
	// Round the twelve scenes forwards, then backwards.
	for (const unsigned char key : {']', '['})
		for (int press = 1; press <= kHfFluidNumScenes; press++)
		{
			demo->press(key);
			const unsigned int scene = (key == ']' ? press : kHfFluidNumScenes - press) % kHfFluidNumScenes;
			SCOPED_TRACE(testing::Message() << "key " << key << ", scene " << scene);
			ASSERT_EQ(current_demo, scene);
			const SceneCamera& expected = kSceneCameras[scene];
			EXPECT_EQ(demo->getAzimuth(), expected.azimuth);
			EXPECT_EQ(demo->getElevation(), expected.elevation);
			EXPECT_EQ(demo->getCameraDistance(), expected.distance);

			// The eye is placed by those three: azimuth 0 looks along +z from
			// behind the target, a positive azimuth turns the eye about up
			// towards -x, and the elevation raises it. At distance 0 the view
			// is the one from the target itself (the eye a hair away from it).
			const kxVector3 offset = demo->getCameraPosition() - demo->getCameraTargetPosition();
			if (expected.distance == 0)
			{
				EXPECT_LT(offset.length(), 0.02f);
				continue;
			}
			const kxScalar az = expected.azimuth * kDegrees, el = expected.elevation * kDegrees;
			const kxVector3 eye =
				kxVector3(-std::cos(el) * std::sin(az), std::sin(el), -std::cos(el) * std::cos(az)) * expected.distance;
			EXPECT_NEAR((offset - eye).length(), 0, 1e-4f * expected.distance);
		}
	testing::internal::GetCapturedStdout();
	delete demo;
}
