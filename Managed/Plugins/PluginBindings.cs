// The sample game's plug-in bindings; the managed halves of the native plug-in packages join this assembly.
namespace CorvaneEngine.Plugins
{
    public static class PluginBindings
    {
        public const string NativeLibrary = "__Internal";
    }
}
