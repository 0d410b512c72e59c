#pragma once

class FcModule;

// "FSceneGraph": scene nodes, scene items, channels items and channel drivers.
FcModule* GetSceneGraphModule();
// "FExpression": the expression trees that compute channels.
FcModule* GetExpressionModule();
