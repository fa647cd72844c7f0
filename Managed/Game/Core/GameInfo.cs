// The sample game's scripts; its areas (Managed/Game/<area>/) make one assembly.
namespace Skirmora
{
    public static class GameInfo
    {
        public const string Name = "Skirmora";
    }
}
