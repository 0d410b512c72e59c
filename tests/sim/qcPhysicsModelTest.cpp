/*
 * Checks the tuning values of the physics model in three respects: how they are registered, how
 * they are stored and cloned, and how a model enters the table of live objects. The helpers walk
 * the class's field descriptors, so writing, reading and scrambling cover what is registered
 * without naming each member. Three further members have no descriptor and are checked by hand: a
 * clone keeps them, a read leaves them at their defaults. The last test fills the shared
 * live-object table and must empty it again, since the registry is common to the whole process.
 */
#include "sim/physics/qcPhysicsModel.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/fields/FcFieldDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The file order of the registered fields: object files depend on it.
const char* const kFieldOrder[] = {
    "gravity_enabled", "gravitational_constant", "hill_strength", "antigrav_enabled", "antigrav_ride_height",
    "antigrav_stiffness", "antigrav_damping", "antigrav_drag_enabled", "antigrav_drag_strength", "yaw_enabled",
    "max_yaw_rate", "yaw_torque_strength", "max_proportional_steer_speed_mph", "min_proportional_steer_scale",
    "righting_enabled", "max_roll_angle", "max_roll_speed_mph", "min_roll_speed_mph", "max_pitch_angle",
    "max_pitch_speed_mph", "max_braking_pitch_angle", "max_braking_pitch_speed_mph",
    "max_braking_roll_wobble_angle", "max_braking_yaw_wobble_angle", "max_wallride_angle", "max_righting_angle",
    "righting_torque_strength", "line_righting_enabled", "line_righting_lookahead", "line_correction_rate",
    "min_line_righting_lookahead", "skid_enabled", "min_skid_angle", "max_skid_angle", "min_skid_speed_mph",
    "max_skid_speed_mph", "skid_entry_rate", "skid_recovery_rate", "thrust_skid_recovery_rate", "brake_skid_rate",
    "skid_thrust_boost", "drag_enabled", "air_density", "airframe_drag_x", "airframe_drag_y",
    "airframe_drag_z_front", "airframe_drag_z_rear", "z_drag_fix", "normal_drag_power_xy", "skid_drag_power_xy",
    "normal_drag_power_z", "braking_drag_power_z", "scraping_drag_power_z", "wake_enabled", "min_wake_speed_mph",
    "max_wake_speed_mph", "wake_length", "min_wake_width", "max_wake_width", "wake_drag_damping", "wake_drag_max",
    "wake_z_drag_reduction", "wake_front_length", "engine_thrust", "low_gear_ratio", "high_gear_ratio", "low_gear",
    "high_gear", "max_rpm", "wall_align_enabled", "wall_align_time", "wall_align_strength",
    "glancing_impact_threshold_angle", "bounce_speed_scale", "min_bounce_speed", "rear_collision_arc",
    "rear_collision_max_speed_mph", "rear_collision_max_spin", "rear_collision_max_control_loss_time",
    "fatal_impact_speed_mph", "fatal_glancing_impact_speed_mph", "armour", "max_steer_wander_penalty",
    "max_thrust_penalty", "pre_explosion_length", "explosion_length", "debris_break_off_speed_mph",
    "respawn_speed_mph", "charge_start_speed_mph", "charge_stop_speed_mph", "min_charge_time", "speed_charge_rate",
    "slipstream_charge_start_speed_mph", "slipstream_charge_rate", "discharge_rate", "power_boost_time",
    "power_boost_thrust", "power_ram_time", "power_ram_damage_multiplier", "power_repair_time",
    "power_repair_rate", "power_move_armour", "power_start_rpm_rate", "power_start_twitchiness",
    "power_start_rpm_decay_rate", "power_start_charge_threshold", "power_start_charge_rate",
    "power_start_charge_decay_rate", "power_start_time", "ai_ideal_centripedal_constant",
};

// Collects the descriptors in chain order. The writing and reading below both go through this
// list, and so agree on the order of the bytes.
std::vector<const FcFieldDescriptor*> Fields()
{
    std::vector<const FcFieldDescriptor*> fields;
    for (const FcFieldDescriptor* f = qcPhysicsModel::GetStaticClass()->GetFields(); f != nullptr; f = f->GetNext()) {
        fields.push_back(f);
    }
    return fields;
}

// The registered fields' bytes as the memory archive writes them.
std::vector<u8> FieldBytes(const qcPhysicsModel& model)
{
    // Descriptors take the object as an FiObject, hence the cast. The bytes are copied into the
    // vector because the archive ends with this function.
    FcMemoryOutputArchive out;
    for (const FcFieldDescriptor* f : Fields()) {
        f->Write(static_cast<const FiObject*>(&model), out);
    }
    return {out.Data(), out.Data() + out.Size()};
}

// Every registered float and bool moved off its default, curves too.
void Scramble(qcPhysicsModel& model)
{
    for (const FcFieldDescriptor* f : Fields()) {
        // The offset is applied to the address of the FiObject base, so the cast to it has to come
        // before the addition.
        char* member = reinterpret_cast<char*>(static_cast<FiObject*>(&model)) + f->GetOffset();
        if (std::string(f->TypeName()) == "FtFloat32") {
            *reinterpret_cast<float*>(member) += 0.5f;
        } else if (std::string(f->TypeName()) == "FtBool") {
            bool& b = *reinterpret_cast<bool*>(member);
            b = !b;
        }
    }
    // The loop handles just the two scalar types by name and passes over curves, so both are set
    // here.
    model.low_gear = {9, 8, 7, 6};
    model.high_gear = {5, 4, 3, 2};
}

// No descriptor covers these three members, so neither FieldBytes nor Scramble reaches them. Each
// test has to set and compare them itself.
void ExpectUnregisteredDefaults(const qcPhysicsModel& model)
{
    EXPECT_EQ(model.steer_dead_zone, 0.1f);
    EXPECT_EQ(model.steer_response_power, 1.0f);
    EXPECT_TRUE(model.catchup_enabled);
}

}  // namespace

TEST(PhysicsModel, RegistersTheHundredAndTenFieldsInFileOrderWithTheirTypes)
{
    const std::vector<const FcFieldDescriptor*> fields = Fields();
    // Has to stop the test on a mismatch, because the loop below indexes kFieldOrder with
    // positions from the descriptor list.
    ASSERT_EQ(fields.size(), std::size(kFieldOrder));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_STREQ(fields[i]->GetName(), kFieldOrder[i]) << "field " << i;
    }
    u32 bools = 0;
    u32 curves = 0;
    for (const FcFieldDescriptor* f : fields) {
        const std::string type = f->TypeName();
        // Each comparison adds 0 or 1. With 10 bools, 2 curves and no fourth type allowed below,
        // the other 98 of the 110 fields are floats.
        bools += type == "FtBool";
        curves += type == "FcUnitCurve";
        EXPECT_TRUE(type == "FtBool" || type == "FtFloat32" || type == "FcUnitCurve") << f->GetName();
    }
    EXPECT_EQ(bools, 10u);
    EXPECT_EQ(curves, 2u);
    const FiClass* c = qcPhysicsModel::GetStaticClass();
    EXPECT_STREQ(c->GetModule()->name, "Quintavale");
    EXPECT_EQ(c->GetParent(), FiObject::GetStaticClass());
}

TEST(PhysicsModel, ConstructorDefaults)
{
    // Built directly instead of through Create, so the values seen are those of the constructor
    // alone.
    qcPhysicsModel m;
    struct Case {
        const char* what;
        float value;
        float expected;
    } cases[] = {
        {"gravitational_constant", m.gravitational_constant, 200.0f},
        {"antigrav_ride_height", m.antigrav_ride_height, 4.0f},
        {"antigrav_stiffness", m.antigrav_stiffness, 2373.0f},
        {"antigrav_damping", m.antigrav_damping, 27.24f},
        {"max_yaw_rate", m.max_yaw_rate, 100.0f},
        {"max_proportional_steer_speed_mph", m.max_proportional_steer_speed_mph, 1243.0f},
        {"airframe_drag_z_front", m.airframe_drag_z_front, 0.4f},
        {"normal_drag_power_z", m.normal_drag_power_z, 1.65f},
        {"wake_front_length", m.wake_front_length, 0.2f},
        {"engine_thrust", m.engine_thrust, 1500.0f},
        {"low_gear_ratio", m.low_gear_ratio, 1.3333334f},
        {"max_rpm", m.max_rpm, 444.4f},
        {"respawn_speed_mph", m.respawn_speed_mph, 450.0f},
        {"power_start_time", m.power_start_time, 1.5f},
        {"ai_ideal_centripedal_constant", m.ai_ideal_centripedal_constant, 20030.0f},
    };
    for (const Case& c : cases) {
        // Exact comparison is right here: nothing has been calculated, so both sides come from the
        // same literal.
        EXPECT_EQ(c.value, c.expected) << c.what;
    }
    EXPECT_EQ(m.low_gear, (FcUnitCurve{3.2f, 3.4f, 2.1f, 1.4f}));
    EXPECT_EQ(m.high_gear, (FcUnitCurve{0.8f, 0.8f, 1.6f, 2.45f}));
    EXPECT_TRUE(m.gravity_enabled && m.antigrav_enabled && m.skid_enabled && m.wake_enabled && m.wall_align_enabled);
    EXPECT_FALSE(m.line_righting_enabled);
    ExpectUnregisteredDefaults(m);
}

TEST(PhysicsModel, FieldsWriteInFourHundredAndThirtyFourBytesAndReadBackButNotTheUnregisteredMembers)
{
    qcPhysicsModel source;
    Scramble(source);
    // Moved off their defaults in the source, so that finding the defaults in the object read back
    // shows that these members were not written.
    source.steer_dead_zone = 0.3f;
    source.steer_response_power = 2.0f;
    source.catchup_enabled = false;
    const std::vector<u8> bytes = FieldBytes(source);
    // 98 floats, 10 bools and two curves of four floats.
    EXPECT_EQ(bytes.size(), 434u);

    qcPhysicsModel* read = qcPhysicsModel::Create();
    ASSERT_NE(read, nullptr);
    // Reads from the vector's memory, which has to outlive the archive.
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    for (const FcFieldDescriptor* f : Fields()) {
        f->Read(static_cast<FiObject*>(read), in);
    }
    // Being at the end without failure means that the fields took exactly the bytes that were
    // written, no more and no fewer.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
    // Writing the object again compares all registered fields at once. The two members checked
    // after it give a clearer message if a curve or a float went wrong.
    EXPECT_EQ(FieldBytes(*read), bytes);
    EXPECT_EQ(read->low_gear, source.low_gear);
    EXPECT_EQ(read->airframe_drag_x, source.airframe_drag_x);
    ExpectUnregisteredDefaults(*read);
    read->Destroy();
}

TEST(PhysicsModel, CloneCopiesEveryMemberAndStaysOutOfTheLiveObjectTable)
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    qcPhysicsModel* model = qcPhysicsModel::Create();
    ASSERT_NE(model, nullptr);
    Scramble(*model);
    model->steer_dead_zone = 0.25f;
    model->steer_response_power = 3.0f;
    model->catchup_enabled = false;
    // Both counts are taken after the source model was created, so any change from here on is due
    // to the clone.
    const u32 liveBefore = registry->GetLiveObjectCount();
    const u32 instancesBefore = qcPhysicsModel::GetStaticClass()->GetLiveInstances();

    FiObject* copy = model->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClass(), qcPhysicsModel::GetStaticClass());
    // The two counters differ on purpose: the class counts the clone as an instance, but the
    // registry's table gets no entry for it.
    EXPECT_EQ(qcPhysicsModel::GetStaticClass()->GetLiveInstances(), instancesBefore + 1);
    EXPECT_EQ(registry->GetLiveObjectCount(), liveBefore);
    const qcPhysicsModel* clone = static_cast<qcPhysicsModel*>(copy);
    // Covers the registered fields; the three members without a descriptor follow one by one.
    EXPECT_EQ(FieldBytes(*clone), FieldBytes(*model));
    EXPECT_EQ(clone->steer_dead_zone, 0.25f);
    EXPECT_EQ(clone->steer_response_power, 3.0f);
    EXPECT_FALSE(clone->catchup_enabled);
    copy->Destroy();
    model->Destroy();
}

TEST(PhysicsModel, EntersTheLiveObjectTableWhileItLivesAndIsMadeEvenWhenTheTableIsFull)
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    bool globalListed = false;
    // The table has no lookup by pointer in use here, so the test scans it for the global model,
    // which must have been entered before any test ran.
    for (u32 i = 0; i < registry->GetLiveObjectCount(); ++i) {
        globalListed |= registry->GetLiveObject(i) == PhysicsModel;
    }
    EXPECT_TRUE(globalListed);
    ASSERT_NE(PhysicsModel, nullptr);
    EXPECT_EQ(PhysicsModel->engine_thrust, 1500.0f);

    const u32 before = registry->GetLiveObjectCount();
    std::vector<qcPhysicsModel*> made;
    // Ends because each Create adds one entry as long as there is room. The number needed depends
    // on what is already alive, so the loop asks the registry each time.
    while (registry->GetLiveObjectCount() < FcModuleRegistry::kLiveObjectCapacity) {
        made.push_back(qcPhysicsModel::Create());
        ASSERT_NE(made.back(), nullptr);
    }
    // The table is full now. The model must still be made, with its defaults, and simply go
    // without an entry.
    qcPhysicsModel* extra = qcPhysicsModel::Create();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->gravitational_constant, 200.0f);
    EXPECT_EQ(registry->GetLiveObjectCount(), FcModuleRegistry::kLiveObjectCapacity);
    extra->Destroy();
    // Destroying a model that has no entry must not remove the entry of another one.
    EXPECT_EQ(registry->GetLiveObjectCount(), FcModuleRegistry::kLiveObjectCapacity);
    // Gives the entries back, so that tests running later find the table as it was.
    for (qcPhysicsModel* m : made) {
        m->Destroy();
    }
    EXPECT_EQ(registry->GetLiveObjectCount(), before);
}
