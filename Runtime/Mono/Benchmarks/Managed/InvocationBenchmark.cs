// A behaviour-like receiver for the invocation benchmark: an Update with a little work, too large to inline.
namespace CorvaneBenchmarks
{
    public class Behaviour
    {
        public int frames;
        public float elapsed;

        public void Update()
        {
            frames++;
            elapsed += 0.016f;
            if (elapsed > 1000.0f)
                elapsed = 0.0f;
        }
    }
}
