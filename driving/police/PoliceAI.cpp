// The police behaviours, the target selector, the chase trigger and the
// wander zones.
#include "driving/police/PoliceAI.h"

#include <algorithm>
#include <cmath>

#include "driving/cars/PlayerVehicle.h"
#include "driving/police/FightingProximity.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"

// Turns a target point into throttle and steering, once a frame, for a car that drives itself. The
// base Update gates on the game and the car, lets the derived UpdateAI compute a command, then
// writes it to the vehicle's input. A chase gets its target from the selector or from the start
// trigger, both through SetChaseTarget, which keeps the fighting registry of the old target in
// step. The selector's lower order lets it replace a lost target before the chase drives in that
// frame. Wander zones list themselves with AIManager while enabled, and the wander behaviour asks
// it for points.
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_AI_Behaviour, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_AI_Chase, driving::PlayerVehicle_AI_Behaviour,
                          driving::PlayerVehicle_AI_Chase::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_AI_Wander, driving::PlayerVehicle_AI_Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_AI_SelectChaseTarget, engine::Behaviour,
                          driving::PlayerVehicle_AI_SelectChaseTarget::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_AI_StartChaseTrigger, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::AIManager, UniSingleton::Singleton<driving::AIManager>,
                          driving::AIManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::AIWanderZone, engine::Behaviour);

namespace driving {

using engine::Vector3;

namespace {

// Follows car, vehicle and body, giving null at the first missing link, so callers need only one
// check.
const Vehicle_Body* BodyOf(const PlayerVehicle* car) {
    const Vehicle* v = car ? car->vehicle.Get() : nullptr;
    return v ? v->body.Get() : nullptr;
}

}  // namespace

// --- PlayerVehicle_AI_Behaviour ---

Vehicle* PlayerVehicle_AI_Behaviour::GetVehicle() const {
    const PlayerVehicle* car = playerVehicle.Get();
    return car ? car->vehicle.Get() : nullptr;
}

Vector3 PlayerVehicle_AI_Behaviour::Position() const {
    const Vehicle_Body* body = BodyOf(playerVehicle.Get());
    return body ? body->Position_GravityCenter() : Vector3{};
}

Vector3 PlayerVehicle_AI_Behaviour::Forward() const {
    const Vehicle_Body* body = BodyOf(playerVehicle.Get());
    return body ? body->Forward() : Vector3{};
}

// Has no guard of its own: a second call without a stop would run OnStartAI again, which for the
// wander behaviour means a second routine. Update calls it only while aiStarted_ is false.
void PlayerVehicle_AI_Behaviour::StartAI() {
    aiStarted_ = true;
    OnStartAI();
    onStartAI.Raise();
}

// The derived hook runs before the event, so listeners find the derived clean-up done, such as a
// chaser having left its registry.
void PlayerVehicle_AI_Behaviour::StopAI() {
    aiStarted_ = false;
    OnStopAI();
    onStopAI.Raise();
}

// Worked example with the defaults: a target at -10 degrees gives InverseLerp(0, 25, 10) = 0.4,
// times 0.5 and the sign, so steer = -0.2. At 25 degrees steer reaches 0.5.
void PlayerVehicle_AI_Behaviour::UpdateGoToTarget(Vector3 targetPosition, float newAcceleration) {
    const Vector3 d = targetPosition - Position();
    const float length = d.magnitude();
    // Guards the division by length below. The throttle is assigned last, so this return keeps the
    // previous acceleration as well as the previous steer.
    if (length == 0)
        return;
    const float angle = Vector3::SignedAngle(Forward(), d / length, Vector3::up());
    steer = engine::Mathf::Sign(angle) *
            engine::Mathf::InverseLerp(0, maxSteerAngleToTargetInDegree, std::fabs(angle)) *
            maxSteerCommand;
    acceleration = newAcceleration;
}

void PlayerVehicle_AI_Behaviour::ApplyCommandToVehicle() {
    const Vehicle* v = GetVehicle();
    if (Vehicle_Input* input = v ? v->input.Get() : nullptr) {
        // The input never gets a negative throttle from here: an acceleration of -0.5 is written
        // as 0, while the field keeps its value.
        input->accelerate = std::max(acceleration, 0.0f);
        input->steer = steer;
    }
}

void PlayerVehicle_AI_Behaviour::Update() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    const Vehicle* v = GetVehicle();
    // A missing game or vehicle counts as not being allowed to drive, so losing either one stops a
    // running AI.
    if (game && game->IsGameStarted() && v && !v->DrivingDisabled()) {
        if (!aiStarted_)
            StartAI();
        UpdateAI();
        ApplyCommandToVehicle();
    } else if (aiStarted_) {
        StopAI();
    }
}

void PlayerVehicle_AI_Behaviour::OnDisable() {
    // Update may already have stopped the AI; the check keeps onStopAI from being raised twice for
    // one run.
    if (aiStarted_)
        StopAI();
}

// --- PlayerVehicle_AI_Chase ---

bool PlayerVehicle_AI_Chase::ObeyFightingProximity() const {
    // The setting belongs to the chaser's own car, not to the target. Without a car the chaser
    // counts as not obeying.
    const PlayerVehicle* car = playerVehicle.Get();
    return car && car->obeyFightingProximity;
}

// The fallback of 30 matters only to outside callers, since UpdateFightingProximity returns
// earlier when there is no manager.
float PlayerVehicle_AI_Chase::DistanceToKeep() const {
    const PlayerVehicleManager* m = PlayerVehicleManager::Instance();
    return m ? m->chase_distanceToKeep : 30.0f;
}

// Looks the registry up through the current target on each call, so the answer changes as soon as
// playerVehicleTarget does.
PlayerVehicle_Chasable_FightingProximity* PlayerVehicle_AI_Chase::TargetProximity() const {
    const PlayerVehicle* target = playerVehicleTarget.Get();
    const PlayerVehicle_Chasable* chasable = target ? target->chasable.Get() : nullptr;
    return chasable ? chasable->figthingProximity.Get() : nullptr;
}

// The exit must come before the assignment: it finds the registry through playerVehicleTarget, so
// in the reverse order it would ask the new target's registry and stay listed in the old one.
// Setting the same target again returns early and keeps the chaser's place.
void PlayerVehicle_AI_Chase::SetChaseTarget(PlayerVehicle* target) {
    if (playerVehicleTarget == target)
        return;
    ExitFightingProximity();
    playerVehicleTarget = target;
}

Vector3 PlayerVehicle_AI_Chase::ComputeTargetPosition() const {
    const Vehicle_Body* body = BodyOf(playerVehicleTarget.Get());
    if (!body)
        return {};
    Vector3 point = body->Position_GravityCenter();
    if (cutInFront)
        point += body->Forward() * cutInFrontOffset;
    return point;
}

// Height is dropped, so an offset of (3, 10, 4) gives 5. UpdateAI passes the aimed point, so with
// cutInFront the distance is to the point ahead of the target, not to the target itself.
float PlayerVehicle_AI_Chase::ComputeTargetDistance(Vector3 targetPosition) const {
    Vector3 d = targetPosition - Position();
    d.y = 0;
    return d.magnitude();
}

// newAcceleration is changed only to hold the car back; steering is still computed, so a waiting
// chaser keeps turning towards its target.
void PlayerVehicle_AI_Chase::UpdateFightingProximity(float targetDistance, float& newAcceleration) {
    if (!ObeyFightingProximity() || !TargetProximity() || !PlayerVehicleManager::Instance())
        return;
    const PlayerVehicle* car = playerVehicle.Get();
    const PlayerVehicle_Stun* stun = car ? car->stun.Get() : nullptr;
    // The comparison is strict: at exactly DistanceToKeep the chaser stays in. Exiting on every
    // frame out of range costs little, as the flag ends the call early.
    if ((stun && stun->IsStunned()) || targetDistance > DistanceToKeep()) {
        ExitFightingProximity();
        return;
    }
    // Entry comes before keepDistance is read, because the registry's ranking on entry decides it.
    // A chaser already inside is not added again.
    EnterFightingProximity();
    if (keepDistance)
        newAcceleration = 0;
}

void PlayerVehicle_AI_Chase::EnterFightingProximity() {
    if (!ObeyFightingProximity() || inFightingProximity)
        return;
    PlayerVehicle_Chasable_FightingProximity* registry = TargetProximity();
    if (!registry)
        return;
    // Set only once a registry is found, so with a target that has none the flag stays false and a
    // later call can try again.
    inFightingProximity = true;
    registry->AddToFightingProximity(*this);
}

void PlayerVehicle_AI_Chase::ExitFightingProximity() {
    if (!ObeyFightingProximity() || !inFightingProximity)
        return;
    // Cleared even if the target or its registry is gone; otherwise the chaser could not enter the
    // next target's registry.
    inFightingProximity = false;
    if (PlayerVehicle_Chasable_FightingProximity* registry = TargetProximity())
        registry->RemoveFromFightingProximity(*this);
}

// Ramming the target costs the chaser its place. With three fighting places and four chasers, when
// the first hits, the fourth moves up to third and fights; the first, if still in range and not
// stunned, enters again in its next update as fourth.
void PlayerVehicle_AI_Chase::OnHitOtherPlayerVehicle(PlayerVehicle* otherPlayerVehicle) {
    if (otherPlayerVehicle && playerVehicleTarget == otherPlayerVehicle)
        ExitFightingProximity();
}

void PlayerVehicle_AI_Chase::OnStopAI() {
    ExitFightingProximity();
}

void PlayerVehicle_AI_Chase::UpdateAI() {
    // Without a target the command fields stay as they were, and Update writes the same values
    // again.
    if (!playerVehicleTarget.Get())
        return;
    const Vector3 target = ComputeTargetPosition();
    const float distance = ComputeTargetDistance(target);
    float newAcceleration = 1;
    // Must run before UpdateGoToTarget, which takes the throttle this call may have set to 0.
    UpdateFightingProximity(distance, newAcceleration);
    UpdateGoToTarget(target, newAcceleration);
    // Switching the trigger off does not clear playerVehicleTarget. Without a start trigger the
    // car simply keeps chasing at any distance.
    if (stopChaseWhenTooFar && distance > stopChaseRadius) {
        if (PlayerVehicle_AI_StartChaseTrigger* trigger = startChaseTrigger.Get())
            trigger->SetChaseActivated(false);
    }
}

// --- PlayerVehicle_AI_Wander ---

float PlayerVehicle_AI_Wander::ChangeTargetPeriod() const {
    return engine::Random::Range(changeTargetPeriodMin, changeTargetPeriodMax);
}

void PlayerVehicle_AI_Wander::ChangeTargetPosition() {
    const AIManager* manager = AIManager::Instance();
    if (const AIWanderZone* zone = manager ? manager->CurrentWanderZone() : nullptr)
        currentTargetPosition_ = zone->GetRandomPointInZone();
}

// Picks a point before the first wait, so driving does not begin with a whole period at the old
// target. The loop has no end of its own; OnStopAI ends it.
engine::Routine PlayerVehicle_AI_Wander::WanderRoutine() {
    while (true) {
        ChangeTargetPosition();
        co_await engine::WaitForSeconds{ChangeTargetPeriod()};
    }
}

void PlayerVehicle_AI_Wander::OnStartAI() {
    StartRoutine(&PlayerVehicle_AI_Wander::WanderRoutine, this);
}

// Needed because each start launches a new routine: without it, a stop and restart would leave two
// loops changing the target.
void PlayerVehicle_AI_Wander::OnStopAI() {
    StopAllRoutines();
}

void PlayerVehicle_AI_Wander::UpdateAI() {
    UpdateGoToTarget(currentTargetPosition_, 1);
}

// --- PlayerVehicle_AI_SelectChaseTarget ---

PlayerVehicle* PlayerVehicle_AI_SelectChaseTarget::SelectChaseTarget() const {
    // An alive priority target is returned without asking whether it can drive. If Update asks
    // again because it cannot, SetChaseTarget gets the same car and does nothing.
    PlayerVehicle* priority = priorityTarget.Get();
    if (priority && !priority->Dead())
        return priority;
    const PlayerVehicleManager* manager = PlayerVehicleManager::Instance();
    if (!manager)
        return nullptr;
    const PlayerVehicle_AI_Chase* c = chase.Get();
    const PlayerVehicle* own = c ? c->playerVehicle.Get() : nullptr;
    std::vector<PlayerVehicle*> candidates;
    for (const engine::Ref<PlayerVehicle>& bandit : manager->AliveBandits()) {
        if (PlayerVehicle* b = bandit.Get(); b && b != own)
            candidates.push_back(b);
    }
    // An empty list has no valid index to draw. With three candidates the draw gives 0, 1 or 2,
    // the upper bound being excluded.
    if (candidates.empty())
        return nullptr;
    return candidates[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(candidates.size())))];
}

// Chooses afresh on each enabling, even if the chase already has a target, and passes null on when
// there is nobody to chase.
void PlayerVehicle_AI_SelectChaseTarget::OnEnable() {
    if (PlayerVehicle_AI_Chase* c = chase.Get())
        c->SetChaseTarget(SelectChaseTarget());
}

void PlayerVehicle_AI_SelectChaseTarget::Update() {
    PlayerVehicle_AI_Chase* c = chase.Get();
    if (!c)
        return;
    const PlayerVehicle* target = c->playerVehicleTarget.Get();
    const Vehicle* v = target ? target->vehicle.Get() : nullptr;
    // A target without a vehicle is kept. When the selection gives null, the search repeats each
    // frame until a bandit turns up.
    if (!target || (v && v->DrivingDisabled()))
        c->SetChaseTarget(SelectChaseTarget());
}

// --- PlayerVehicle_AI_StartChaseTrigger ---

bool PlayerVehicle_AI_StartChaseTrigger::ChaseActivated() const {
    // The activator's index is the only record of the chase state, so the end of a chase set by
    // PlayerVehicle_AI_Chase is seen here at once.
    const UniActivation::Activator* a = activator.Get();
    return a && a->SelectedIndex() == 1;
}

void PlayerVehicle_AI_StartChaseTrigger::SetChaseActivated(bool activated) {
    if (UniActivation::Activator* a = activator.Get())
        a->SetSelectedIndex(activated ? 1 : 0);
}

void PlayerVehicle_AI_StartChaseTrigger::Awake() {
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(0);
}

void PlayerVehicle_AI_StartChaseTrigger::OnTriggerEnter(engine::Collider& other) {
    // During a chase further cars are ignored, so the first one in stays the target.
    if (ChaseActivated())
        return;
    const auto* detectable = other.sceneObject().GetComponent<PlayerVehicle_Detectable>();
    PlayerVehicle* car = detectable ? detectable->playerVehicle.Get() : nullptr;
    if (!car)
        return;
    // The target is set before the switch, so whatever group 1 activates already finds it.
    if (PlayerVehicle_AI_Chase* c = chase.Get())
        c->SetChaseTarget(car);
    SetChaseActivated(true);
}

// --- AIManager / AIWanderZone ---

AIWanderZone* AIManager::CurrentWanderZone() const {
    for (const engine::Ref<AIWanderZone>& zone : wanderZones_) {
        if (AIWanderZone* z = zone.Get())
            return z;
    }
    return nullptr;
}

// Adding at the end keeps the order of registration, which CurrentWanderZone depends on. With
// zones A and B, disabling A makes B current, and A enabled again goes behind B. A zone already
// listed is not added twice.
void AIManager::Register(AIWanderZone& zone) {
    if (std::none_of(wanderZones_.begin(), wanderZones_.end(),
                     [&](const engine::Ref<AIWanderZone>& z) { return z == &zone; }))
        wanderZones_.emplace_back(&zone);
}

void AIManager::Unregister(AIWanderZone& zone) {
    std::erase_if(wanderZones_, [&](const engine::Ref<AIWanderZone>& z) { return z == &zone; });
}

// The point has local height 0, so it lies in the zone's own plane, tilted with it. An unrotated
// zone with scale (20, 1, 10) gives points up to 20 from its position along x and 10 along z.
Vector3 AIWanderZone::GetRandomPointInZone() const {
    const float x = engine::Random::Range(-1.0f, 1.0f);
    const float z = engine::Random::Range(-1.0f, 1.0f);
    return transform().TransformPoint({x, 0, z});
}

void AIWanderZone::OnEnable() {
    if (AIManager* manager = AIManager::Instance())
        manager->Register(*this);
}

void AIWanderZone::OnDisable() {
    if (AIManager* manager = AIManager::Instance())
        manager->Unregister(*this);
}

}  // namespace driving
