// Hundreds of boxes shot at the ground of a scene, at the framework's
// default shot speed and at speeds that carry a box many times the ground's
// thickness in one step: continuous collision must stop every one of them
// at the ground (none ever gets below its top), at the default speed they
// all end in a pile there, and no value of any body becomes
// non-finite on the way. At the end every engine block and manifold is
// released again.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "collision/dispatch/kxCollisionDispatcher.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "foundation/kxAlignedAllocator.h"
#include "support/BoxShooter.h"

namespace
{
// Scene 4 (Wave): a fluid and no bodies or script of its own, so the shots
// meet only the ground and one another.
const unsigned int kScene = 4;
const int kNumShots = 240;
const int kFramesBetweenShots = 2;
const int kSettleFrames = 180;
const kxScalar kTargetHalfWidth = kxScalar(12);
// 240 unit cubes over a 24 x 24 patch: a few layers at most.
const kxScalar kPileHeight = kxScalar(5);
// Shots come straight down from this height above their target, so that the
// ground takes their whole speed and at the default speed none slides away.
const kxVector3 kEyeAboveTarget(0, 50, 0);

bool finite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

bool bodyIsFinite(const kxRigidBody& body)
{
	const kxTransform& t = body.getWorldTransform();
	return finite(t.getOrigin()) && finite(t.getBasis()[0]) && finite(t.getBasis()[1]) &&
		   finite(t.getBasis()[2]) && finite(body.getLinearVelocity()) && finite(body.getAngularVelocity());
}

struct ShotSpeed
{
	kxScalar speed;
	const char* what;
};

void PrintTo(const ShotSpeed& shot, std::ostream* out) { *out << shot.speed << " m/s"; }

class kxShotStress : public ::testing::TestWithParam<ShotSpeed>
{
};

// 40 is the framework's default; one step of 1/60 s then moves a box 0.67,
// so it cannot pass the 3-thick ground. At 400 a step moves it 6.7 and at
// 4000 67, more than the whole way from the eye to the ground: only the
// swept test stops those. At those speeds many boxes are thrown sideways off
// the ground: the swept sphere (radius 0.9, wider than the cube) also meets
// neighbours the cube itself would pass, and its impulse pushes them away.
// That is how the framework's settings behave; what must hold is that none
// goes through the ground on the way.
const ShotSpeed kSpeeds[] = {{40, "default"}, {400, "ten_times"}, {4000, "hundred_times"}};

bool overGround(const kxVector3& p)
{
	return std::fabs(p.x()) < kxtest::kGroundHalfExtentXZ && std::fabs(p.z()) < kxtest::kGroundHalfExtentXZ;
}

std::string describe(const kxRigidBody& body)
{
	const kxVector3& p = body.getWorldTransform().getOrigin();
	const kxVector3& v = body.getLinearVelocity();
	std::ostringstream text;
	text << "at (" << p.x() << ", " << p.y() << ", " << p.z() << ") moving at (" << v.x() << ", " << v.y() << ", "
		 << v.z() << ")";
	return text.str();
}
}  // namespace

TEST_P(kxShotStress, NoShotBoxPassesThroughTheGroundAndAllStayFinite)
{
	const int allocsBefore = gNumAlignedAllocs - gNumAlignedFree;
	const unsigned int savedScene = current_demo;
	current_demo = kScene;
	{
		kxHfFluidSceneHost host;
		host.startScenes();
		kxHfFluidRigidDynamicsWorld& world = *host.getHfFluidDynamicsWorld();
		kxtest::BoxShooter shooter(host);

		kxAlignedObjectArray<kxRigidBody*> shots;
		kxAlignedObjectArray<bool> leftGround;
		const int frames = kNumShots * kFramesBetweenShots + kSettleFrames;
		for (int frame = 0; frame < frames; frame++)
		{
			if (frame % kFramesBetweenShots == 0 && shots.size() < kNumShots)
			{
				const kxVector3 target = shooter.groundTarget(kTargetHalfWidth);
				shots.push_back(shooter.shoot(target + kEyeAboveTarget, target, GetParam().speed));
				leftGround.push_back(false);
			}
			host.stepCurrentScene();
			for (int i = 0; i < shots.size(); i++)
			{
				ASSERT_TRUE(bodyIsFinite(*shots[i])) << "shot " << i << " at frame " << frame;
				if (leftGround[i])
					continue;
				// Over the ground a box centre never goes below its top (a
				// box resting on it is 0.5 above); one that leaves the
				// ground's footprint must do so above the top, over the edge.
				const kxVector3& p = shots[i]->getWorldTransform().getOrigin();
				ASSERT_GT(p.y(), kxtest::kGroundTopY)
					<< "shot " << i << " at frame " << frame << " is in or under the ground " << describe(*shots[i]);
				leftGround[i] = !overGround(p);
			}
		}

		int scattered = 0;
		for (int i = 0; i < shots.size(); i++)
			if (leftGround[i])
				scattered++;
		::testing::Test::RecordProperty("boxes_off_the_ground", scattered);
		if (GetParam().speed <= kxtest::kDefaultShotSpeed)
		{
			// At the framework's speed every box ends on the ground, in a
			// pile no higher than a few boxes.
			EXPECT_EQ(scattered, 0);
			for (int i = 0; i < shots.size(); i++)
				EXPECT_LT(shots[i]->getWorldTransform().getOrigin().y(), kxtest::kGroundTopY + kPileHeight)
					<< "shot " << i << " " << describe(*shots[i]);
			EXPECT_GT(kxtest::countContacts(world), kNumShots) << "the boxes rest on the ground and on one another";
		}
	}
	current_demo = savedScene;
	EXPECT_EQ(gNumManifold, 0);
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, allocsBefore);
}

INSTANTIATE_TEST_SUITE_P(Speeds, kxShotStress, ::testing::ValuesIn(kSpeeds),
						 [](const ::testing::TestParamInfo<ShotSpeed>& info) { return info.param.what; });
