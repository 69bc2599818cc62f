/*
 * Checks that a recorded fan of 2 triangles keeps 2 + 2 = 4 vertices of 28 bytes, and that a
 * failing Present is still recorded.
 */
#include <gtest/gtest.h>

#include "shell/recording_device.h"

TEST(RecordingDevice, KeepsVerticesOfEachFan) {
    RecordingDevice device;
    float quad[4][7] = {};
    quad[2][0] = 640.0f;
    device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 28);
    ASSERT_EQ(device.draws().size(), 1u);
    EXPECT_EQ(device.draws()[0]->vertices.size(), 4u * 28u);
    EXPECT_EQ(device.draws()[0]->vertex<float>(2), 640.0f);
    device.failPresent = true;
    EXPECT_FALSE(device.Present());
    EXPECT_EQ(device.count(RecordedCall::Present), 1u);
}
