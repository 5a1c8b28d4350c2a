// Cost of one world step as shot boxes pile up on the ground: N unit cubes
// fired at the framework's default shot speed onto a patch whose area grows
// with N (so the pile keeps its height and the contacts grow with the
// bodies), then settled. No body may fall asleep, so every step does the
// full work for all of them. Reported time is per step; "per_body" and
// "per_contact" divide it by the bodies and the contact points at the end,
// and the complexity fitted against the number of contacts shows whether the
// step grows faster than the work it has to do.
//
// The world is the scene host's (ground, broadphase, solver, fluid world)
// without a scene, so no fluid runs and nothing prints per step.

#include <benchmark/benchmark.h>

#include <cmath>

#include "collision/dispatch/kxCollisionObject.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "tests/support/BoxShooter.h"

namespace
{
const int kShotsPerFrame = 4;
const int kSettleFrames = 120;
// Cubes per unit of patch area: about two layers.
const kxScalar kBoxesPerArea = kxScalar(2);
const kxVector3 kEyeAboveTarget(0, 30, 0);

void BM_StepWithShotBoxes(benchmark::State& state)
{
	const int numBoxes = int(state.range(0));
	kxHfFluidSceneHost host;
	host.createPhysics();
	host.createGround();
	kxHfFluidRigidDynamicsWorld& world = *host.getHfFluidDynamicsWorld();
	kxtest::BoxShooter shooter(host);
	const kxScalar halfWidth = kxScalar(0.5) * sqrtf(kxScalar(numBoxes) / kBoxesPerArea);

	for (int shot = 0; shot < numBoxes;)
	{
		for (int k = 0; k < kShotsPerFrame && shot < numBoxes; k++, shot++)
		{
			const kxVector3 target = shooter.groundTarget(halfWidth);
			kxRigidBody* box = shooter.shoot(target + kEyeAboveTarget, target, kxtest::kDefaultShotSpeed);
			box->setActivationState(DISABLE_DEACTIVATION);
		}
		host.stepCurrentScene();
	}
	for (int frame = 0; frame < kSettleFrames; frame++)
		host.stepCurrentScene();

	for ([[maybe_unused]] auto _ : state)
		host.stepCurrentScene();

	const int contacts = kxtest::countContacts(world);
	// Fitted against the contacts, which the solver's work follows.
	state.SetComplexityN(contacts);
	state.counters["bodies"] = numBoxes;
	state.counters["contacts"] = contacts;
	state.counters["per_body"] = benchmark::Counter(
		double(numBoxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["per_contact"] = benchmark::Counter(
		double(contacts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_StepWithShotBoxes)
	->Arg(50)
	->Arg(100)
	->Arg(200)
	->Arg(400)
	->Arg(800)
	->Unit(benchmark::kMillisecond)
	->Complexity();
