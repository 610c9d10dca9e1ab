/* Calls the installed engine as another program does: a framework without scenes answers
 * its queries with "nothing", and reading a missing script writes the engine's error log. */
#include <vekEngineFW.h>

#include <stdio.h>
#include <string.h>

static int failures;

static void check(int ok, const char* what)
{
    if (!ok) {
        printf("consumer: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    check(vekInitFrameWork() != NULL, "vekInitFrameWork gave no framework");
    vekParseXMLScript("missing.xml");
    check(vekGetThingType("nothing") == VEK_THING_NONE, "vekGetThingType of an unknown name is not 0");
    check(vekGetObjectDistance("nothing") == 0.0f, "vekGetObjectDistance without a scene is not 0");
    check(!vekCameraCollided("nothing", 1.0f), "vekCameraCollided without a scene is true");
    vekKill();

    char line[256] = "";
    FILE* log = fopen("XMLScriptError.LOG", "r");
    check(log && fgets(line, sizeof line, log) && strncmp(line, "Could not load test file", 24) == 0,
          "XMLScriptError.LOG does not say the script could not be loaded");
    if (log) fclose(log);
    if (failures == 0) printf("consumer: the engine answered\n");
    return failures == 0 ? 0 : 1;
}
